/*
 * Turns record values and text into printer bytes while tracking the print-head column. Text calls
 * meet in placed(), which works out spacing from head_, and nearly all output goes through emit(),
 * which sends it and stores the new column. The amount, pair and skip routines are built on those
 * steps. A page starts with page_start(), which sends a form image or falls back to a printed
 * title, and ends with page_end(), which sends the copies command and a form feed.
 */
#include "print/sheet.h"

#include <charconv>
#include <cmath>

#include "platform/failure.h"
#include "text/masks.h"

namespace kvs::print {

std::string printable_data(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Where char is signed, bytes above 127 would compare as negative and be blanked; the cast
    // keeps them.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return out;
}

std::string amount_text(double value) { return format("#########,", {value}); }

std::string characters(std::string_view text, std::size_t from, std::size_t to) {
  // Testing from first keeps from - 1 from wrapping. A to beyond the end is cut by substr:
  // characters 2 to 9 of "ABCDE" give "BCDE".
  if (from < 1 || from > text.size() || to < from) return {};
  return std::string(text.substr(from - 1, to - from + 1));
}

std::string ImageFile::read_line() {
  if (at_end()) throw Failure(code::input_past_end);
  std::size_t end = bytes_.find('\n', position_);
  // Taken before end is moved back over a carriage return. For "ab\r\ncd", the line feed is at 3,
  // so next is 4 and the line is "ab".
  std::size_t next = end == std::string::npos ? bytes_.size() : end + 1;
  if (end == std::string::npos)
    end = bytes_.size();
  else if (end > position_ && bytes_[end - 1] == '\r')
    --end;
  std::string line = bytes_.substr(position_, end - position_);
  position_ = next;
  return line;
}

Sheet::Sheet(Printer& printer, Files& files, const Record& record, const FirmFields& firm,
             std::function<void()> before_step,
             std::function<void(const std::function<void()>&)> routine)
    : printer_(printer),
      files_(files),
      record_(record),
      firm_(firm),
      before_step_(std::move(before_step)),
      routine_(std::move(routine)) {}

void Sheet::step() {
  if (before_step_) before_step_();
}

void Sheet::emit(std::string_view bytes, int head_after) {
  if (bytes.empty()) return;
  // If send throws, head_ keeps its old column.
  printer_.send(bytes);
  head_ = head_after;
}

void Sheet::placed(int column, std::string_view text, bool end) {
  step();  // first: an interruption may move the head
  std::string bytes;
  int head = head_;
  if (column > 0) {
    // With the head at 12 and column 5, this gives a line end and then four spaces; a head already
    // at the column needs neither.
    if (head > column) {
      bytes = "\r\n";
      head = 1;
    }
    bytes.append(static_cast<std::size_t>(column - head), ' ');
    head = column;
  }
  bytes += printable_data(text);
  // Counting the raw text works because printable_data replaces bytes one for one.
  head += static_cast<int>(text.size());
  if (end) {
    bytes += "\r\n";
    head = 1;
  }
  emit(bytes, head);
}

void Sheet::at(int column, std::string_view text) { placed(column, text, false); }
void Sheet::at_end(int column, std::string_view text) { placed(column, text, true); }
void Sheet::line_end() {
  step();
  emit("\r\n", 1);
}

void Sheet::free_number(int column, double value) {
  char digits[400];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed);
  std::string text(value < 0 ? "-" : " ");
  text.append(digits, result.ptr);
  text += ' ';
  at(column, text);
}

void Sheet::control(std::string_view bytes) {
  // The size test comes first because size() - 2 would wrap on shorter input.
  const bool ends_line = bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n";
  emit(bytes, ends_line ? 1 : head_);
}

void Sheet::amount(Kind kind, int column, double value) {
  routine([&] {
    Place place(amount_line_place);
    bool shown = true;
    double v = value;
    switch (kind) {
      case Kind::blank_when_zero: shown = value != 0; break;
      case Kind::always: break;
      case Kind::losses_as_zero:
        shown = value != 0;
        if (value < 0) v = 0;
        break;
    }
    if (shown)
      at_end(column, amount_text(v));
    else
      line_end();
  });
}

void Sheet::pair(bool always, int column, double all_sources, double nj_source) {
  routine([&] {
    Place place(pair_line_place);
    // Tests the values before negatives are raised to 0, so -5 and 0 print two zeros, not an empty
    // line.
    if (!always && all_sources == 0 && nj_source == 0) {
      line_end();
      return;
    }
    at(column, amount_text(all_sources < 0 ? 0 : all_sources));
    at_end(67, amount_text(nj_source < 0 ? 0 : nj_source));
  });
}

void Sheet::skip_lines(int n) {
  routine([&] {
    Place place(skip_lines_place);
    for (int i = 0; i < n; ++i) line_end();
  });
}

void Sheet::close_files() { image_.reset(); }

void Sheet::send_image(std::string_view stem) {
  Place place(image_send_place);
  // The image in the LASER folder, else the one in the current directory; a page
  // with neither starts with its title.
  std::optional<std::string> bytes;
  routine([&] {
    Place open(image_laser_open_place);
    const std::string name = "LASER/" + std::string(stem) + ".HP";
    if (files_.exists(name)) bytes = files_.read_all(name);
  });
  if (!bytes) {
    Place open(image_current_open_place);
    const std::string name = std::string(stem) + ".HP";
    if (!files_.exists(name)) {
      missing_file_ = true;
      return;
    }
    bytes = files_.read_all(name);
  }
  image_.emplace(std::move(*bytes));
  missing_file_ = false;
  // The whole image is one step and goes out in one send, each line followed by CR LF.
  std::string out;
  // The first pass skips the end test, so an empty image fails in read_line instead of sending
  // nothing.
  for (bool first = true; first || !image_->at_end(); first = false) {
    out += image_->read_line();
    out += "\r\n";
  }
  // The step may run close_files(), which empties image_; out is already complete, so the bytes
  // still go out before the check below fails.
  step();
  emit(out, 1);
  if (!image_) throw Failure(code::bad_file_number);  // closed by the interrupt key
  image_.reset();
}

void Sheet::page_start(std::string_view stem, std::string_view title) {
  if (record_.printer_type != "LASER") {
    // Without copies text, page_end sends only the form feed.
    copies_.clear();
    missing_file_ = true;
  } else {
    routine([&] { send_image(stem); });
  }
  Place place(page_title_place);
  if (missing_file_) {
    at_end(0, std::string(title) + record_.client_code + "]");
    line_end();
  } else {
    line_end();
    at_end(0, "[" + record_.client_code + "]");
  }
}

void Sheet::page_end() {
  Place place(page_end_place);
  step();
  emit(copies_ + "\f", head_);
}

}  // namespace kvs::print
