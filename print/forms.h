// The forms: the return (NJ-1040, or NJ-1040NR for a nonresident), the NJ-ABC schedules
// and the estimate vouchers, each printed line by line on a Sheet from what the record
// holds.
#pragma once

#include "print/sheet.h"

namespace kvs::print {

// Place numbers of the form and page routines.
inline constexpr int return_form_place = 4100;
inline constexpr int nj1040_page1_place = 4210;
inline constexpr int nj1040_page2_place = 4220;
inline constexpr int nj1040nr_page1_place = 4310;
inline constexpr int nj1040nr_page2_place = 4320;
inline constexpr int schedules_form_place = 4400;
inline constexpr int estimates_form_place = 4500;

// The form routines' bodies: the return's two pages in page order, the NJ-ABC page, the
// two voucher pages (always page 1 first; nothing at all when the federal estimate
// only is asked for).
void print_return(Sheet& sheet);
void print_schedules(Sheet& sheet);
void print_estimates(Sheet& sheet);

// The single pages, for tests.
void nj1040_page1(Sheet& sheet);
void nj1040_page2(Sheet& sheet);
void nj1040nr_page1(Sheet& sheet);
void nj1040nr_page2(Sheet& sheet);

// The client name line: last name, ", ", first name, and " & " with the spouse's first
// name on a joint return.
std::string client_name_line(const Record& record);

}  // namespace kvs::print
