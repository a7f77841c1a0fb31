// What the form pages are printed with: the printer line model (print-head column,
// texts at columns, line ends), the amount-line kinds, skip_lines, and the page start
// (form image file and page title) and page end. Every step sends its bytes to the
// printer at once, in one send, so that a fault is met at the step that caused it and
// the interrupt key can be acted on between two steps. A whole form image is one step.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "print/firm.h"
#include "text/form_pages.h"
#include "platform/platform.h"
#include "record/record.h"

namespace kvs::print {

// Place numbers of the print primitives.
inline constexpr int amount_line_place = 5100;
inline constexpr int pair_line_place = 5200;
inline constexpr int skip_lines_place = 5300;
inline constexpr int voucher_block_place = 5400;
inline constexpr int image_current_open_place = 9020;
inline constexpr int image_laser_open_place = 9025;
inline constexpr int image_send_place = 9030;
inline constexpr int page_title_place = 9040;
inline constexpr int page_end_place = 9050;

// The amount-line kinds: when each prints its value (with the mask "#########,").
enum class Kind {
  blank_when_zero,  // zero: an empty line
  always,           // zero prints "0"
  losses_as_zero,   // zero: an empty line; a negative value prints "0"
};

// Record data as it may go to the printer: bytes 0 to 31 and 127 as blanks, so that
// no text from the record or the firm file can send a printer command or a line end.
std::string printable_data(std::string_view text);

// The mask "#########," (10 columns) filled with one value.
std::string amount_text(double value);

// Characters `from` to `to` (counted from 1) of a text, fewer when it is shorter.
std::string characters(std::string_view text, std::size_t from, std::size_t to);

// A form image file read line by line: a line is the bytes up to a line feed, less one
// carriage return just before it.
class ImageFile {
 public:
  explicit ImageFile(std::string bytes) : bytes_(std::move(bytes)) {}
  // The next line; failure 62 at the end of the file.
  std::string read_line();
  bool at_end() const { return position_ >= bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

class Sheet {
 public:
  // `before_step` runs before every step that may be interrupted (the interrupt key);
  // `routine` runs a routine that a failure may abandon (through the error handler).
  Sheet(Printer& printer, Files& files, const Record& record, const FirmFields& firm,
        std::function<void()> before_step,
        std::function<void(const std::function<void()>&)> routine);

  const Record& record() const { return record_; }
  const FirmFields& firm() const { return firm_; }

  // --- the printer line model, each call one step ---
  // Spaces up to `column` (a line end first when the head is already past it), then
  // the data text. Column 0 places the text where the head is.
  void at(int column, std::string_view text);
  // The same, followed by a line end.
  void at_end(int column, std::string_view text);
  void line_end();
  // A small whole count: a blank or "-", its digits, a blank, at `column`.
  void free_number(int column, double value);

  // --- print primitives, each a routine of its own ---
  void amount(Kind kind, int column, double value);
  // The `item_amounts` value at `column` and the `figures` value at column 67, each
  // shown as 0 when negative; when not `always`, both zero make an empty line.
  void pair(bool always, int column, double all_sources, double nj_source);
  void skip_lines(int n);
  // Runs the body as a routine of its own (a page, a voucher block).
  void routine(const std::function<void()>& body) { routine_(body); }

  // --- page framework ---
  void page_start(std::string_view stem, std::string_view title);
  // The same for one page of the forms, by its entry in form_pages.h.
  void page_start(const FormPage& page) { page_start(page.stem, page.title); }
  void page_end();

  // --- the program's own steps ---
  // Control bytes of the program (a printer reset, a form feed), sent as they are; the
  // head column is unchanged unless the bytes end with a line end. Not interruptible.
  void control(std::string_view bytes);
  // The copies command text of the form being printed (empty on a line printer).
  void set_copies_command(std::string text) { copies_ = std::move(text); }
  const std::string& copies_command() const { return copies_; }
  void set_missing_file() { missing_file_ = true; }
  bool missing_file() const { return missing_file_; }
  // Closes the open form image file, if any: a later read from it is failure 52.
  void close_files();
  int head() const { return head_; }

 private:
  // Where the interrupt key is looked at, before a step's bytes are worked out.
  void step();
  void emit(std::string_view bytes, int head_after);
  void placed(int column, std::string_view text, bool end);
  void send_image(std::string_view stem);

  Printer& printer_;
  Files& files_;
  const Record& record_;
  const FirmFields& firm_;
  std::function<void()> before_step_;
  std::function<void(const std::function<void()>&)> routine_;
  int head_ = 1;
  std::string copies_;
  bool missing_file_ = false;
  std::optional<ImageFile> image_;
};

}  // namespace kvs::print
