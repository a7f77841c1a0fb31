// The pages of the New Jersey forms, as the print program starts each one and as the
// print control tells them apart in what was printed: the title that opens the page on
// a plain printer, the stem of its form image on a laser printer (stem + ".HP", in the
// program folder's LASER/ or beside it), and the page's name on the print control's
// screens.
#pragma once

#include <string_view>

namespace kvs {

struct FormPage {
  std::string_view title;
  std::string_view stem;
  std::string_view name;
};

inline constexpr FormPage nj1040_page1{"NJ1040-1 [", "LNJ10401", "NJ-1040 p.1"};
inline constexpr FormPage nj1040_page2{"NJ1040-2 [", "LNJ10402", "NJ-1040 p.2"};
inline constexpr FormPage nj1040nr_page1{"NJNR-1 [", "LNJNR-1", "NJ-1040NR p.1"};
inline constexpr FormPage nj1040nr_page2{"NJNR-2 [", "LNJNR-2", "NJ-1040NR p.2"};
inline constexpr FormPage njabc_page{"NJ-ABC [", "LNJABC", "NJ-ABC"};
inline constexpr FormPage estimate_page1{"NJEST-1 [", "LNJEST-1", "NJ-1040-ES p.1"};
inline constexpr FormPage estimate_page2{"NJEST-2 [", "LNJEST-2", "NJ-1040-ES p.2"};

// Every page of the forms, in the order the forms are printed.
inline constexpr FormPage form_pages[] = {nj1040_page1,   nj1040_page2, nj1040nr_page1,
                                          nj1040nr_page2, njabc_page,   estimate_page1,
                                          estimate_page2};

}  // namespace kvs
