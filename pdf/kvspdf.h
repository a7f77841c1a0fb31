// KVSPDF: a print run's printer bytes made into a PDF file, each printed page on a
// Letter sheet in the line printer's pitch: 10 characters and 6 lines an inch.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/print_pages.h"

namespace kvs::pdf {

// The sheet, in points.
inline constexpr double sheet_width = 612;   // 8.5 inches
inline constexpr double sheet_height = 792;  // 11 inches
inline constexpr double column_width = 7.2;  // 10 characters an inch
inline constexpr double line_pitch = 12;     // 6 lines an inch
inline constexpr double left_margin = 36;    // half an inch: 5 columns, and 80 on the sheet
inline constexpr int lines_per_sheet = 66;

// The pages drawn as a PDF document, each line's characters on the column grid in a
// monospaced font, PC characters as their Unicode glyphs. A page longer than a sheet
// goes on to the next sheet. A failure of the drawing library throws
// std::runtime_error.
std::string pdf_document(const std::vector<Page>& pages);

// The program: `args` are its arguments (the PDF file's name alone), `input` the
// printer bytes, `files` the print run's current directory (its form images). Writes
// the file atomically and returns 0; otherwise writes one line to `errors`, leaves
// the file as it was, and returns non-zero (2 for wrong arguments).
int convert(const std::vector<std::string>& args, std::string_view input, Files& files,
            std::ostream& errors);

}  // namespace kvs::pdf
