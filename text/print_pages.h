// What a print run puts on paper, read back from the bytes it sent to the printer:
// pages of text lines, as a line printer or a laser printer would print them. The PDF
// converter draws these pages; the print preview shows them.
//
// The bytes are read the way a printer reads them:
// - a form feed (12) ends a page; a page that the bytes end inside counts only when
//   something is printed on it;
// - a line feed (10) moves to the next line and keeps the column, a carriage return (13)
//   goes back to column 1, a backspace one column back, a tab to the next multiple of 8;
//   a character printed over another one that is not a blank takes its place, a blank
//   printed over one leaves it;
// - printer commands (escape sequences, with the data that some of them carry, and the
//   job-language lines after a job start) are left out; the printer reset ends a page
//   that has something printed on it, as a laser printer ejects it;
// - other control bytes (0 to 31 and 127) print nothing;
// - at the start of each page, a form image file sent the way the print program sends
//   one (line by line, each line followed by CR LF) is shown as the one line
//   "[form image NAME]" in place of its bytes.
//
// Lines are PC bytes (code page 437), with the blanks the printer was sent kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kvs::pdf {

struct Page {
  std::vector<std::string> lines;
};

// A form image file that a print run may send: the name it was opened by (such as
// "LASER/LNJ10401.HP"), and the file's bytes.
struct FormImage {
  std::string name;
  std::string bytes;
};

// The stems of the form image files that the print program sends, one per page kind.
extern const std::vector<std::string_view> form_image_stems;

// The form images a print run in the current directory of `files` sends: for each stem,
// "LASER/<stem>.HP", or "<stem>.HP" when that one cannot be read, the way the print
// program picks it. A stem with neither file is left out.
std::vector<FormImage> form_images(Files& files);

// The bytes the print program sends for an image file of these bytes: every line (the
// bytes up to a line feed, less one carriage return just before it) followed by CR LF.
// An empty file sends nothing.
std::string image_as_sent(std::string_view file_bytes);

// The pages that `bytes` print. A page that begins with the bytes that one of `images`
// is sent as gets that image's line in their place (the longest such image when several
// fit).
std::vector<Page> decode_pages(std::string_view bytes, const std::vector<FormImage>& images = {});

// The line that stands for a form image on its page.
std::string image_line(std::string_view name);

}  // namespace kvs::pdf
