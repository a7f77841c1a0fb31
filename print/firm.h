// The preparer's block at the foot of the return: one record of the firm data file
// "KVSFIRM.DTA", read once at the start of a print run.
#pragma once

#include <string>
#include <string_view>

namespace kvs {
class Files;
}

namespace kvs::print {

inline constexpr const char* firm_file_name = "KVSFIRM.DTA";
inline constexpr std::size_t firm_record_length = 209;

// The firm fields the forms print. All empty until a record has been read.
struct FirmFields {
  std::string name;         // field 1, trimmed: the firm name line
  std::string street;       // field 2, trimmed: the firm street address line
  std::string city_line;    // trimmed city, one blank, trimmed state
  std::string zip;          // field 5, trimmed
  std::string firm_id;      // field 6 as stored (10 characters)
  std::string preparer_id;  // field 7 as stored (11 characters)
};

// The first 35 characters of a text (fewer when it is shorter) up to and including the
// last one that is neither a blank nor a NUL (a position holding no character); one
// character is always kept, so a field of blanks becomes one blank.
std::string trim_right(std::string_view text);

// The fields of one 209-byte record (a shorter one counts as padded with blanks).
FirmFields firm_fields(std::string_view record);

// The record number a firm_record_number stands for: the value rounded to the nearest
// whole number, a fraction of one half away from zero (2.5 is record 3). A value that
// rounds below 1, is not finite, or is beyond any file offset is failure 63 (bad record
// number): no conversion is ever made of a value that does not fit.
long firm_record_index(float firm_record_number);

// The fields of the firm record that firm_record_number stands for, reading that record
// alone. A firm file that is not there has no records: every record reads as blanks, as
// does one past the end of the file. A file that is there but cannot be read fails with
// its code (70, ...) before the number is looked at; then a number no record can have
// is failure 63.
FirmFields read_firm_fields(Files& files, float firm_record_number);

}  // namespace kvs::print
