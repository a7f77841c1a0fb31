#include "text/print_pages.h"

#include <algorithm>

#include "platform/failure.h"

namespace kvs::pdf {

const std::vector<std::string_view> form_image_stems = {
    "LNJ10401", "LNJ10402", "LNJNR-1", "LNJNR-2", "LNJABC", "LNJEST-1", "LNJEST-2",
};

std::vector<FormImage> form_images(Files& files) {
  std::vector<FormImage> images;
  for (const std::string_view stem : form_image_stems) {
    for (const std::string folder : {"LASER/", ""}) {
      const std::string name = folder + std::string(stem) + ".HP";
      try {
        images.push_back({name, files.read_all(name)});
        break;
      } catch (const Failure&) {
        // Not there or not readable: the print program takes the next one too.
      }
    }
  }
  return images;
}

std::string image_as_sent(std::string_view file_bytes) {
  std::string sent;
  std::size_t position = 0;
  while (position < file_bytes.size()) {
    std::size_t end = file_bytes.find('\n', position);
    const std::size_t next = end == std::string_view::npos ? file_bytes.size() : end + 1;
    if (end == std::string_view::npos)
      end = file_bytes.size();
    else if (end > position && file_bytes[end - 1] == '\r')
      --end;
    sent.append(file_bytes.substr(position, end - position));
    sent += "\r\n";
    position = next;
  }
  return sent;
}

std::string image_line(std::string_view name) { return "[form image " + std::string(name) + "]"; }

namespace {

constexpr char escape = 27;

bool in(unsigned char c, int low, int high) { return c >= low && c <= high; }

// Reads the bytes into pages, one byte or one printer command at a time.
class Decoder {
 public:
  Decoder(std::string_view bytes, const std::vector<FormImage>& images) : b_(bytes) {
    for (const FormImage& image : images) {
      std::string sent = image_as_sent(image.bytes);
      if (!sent.empty()) images_.push_back({image.name, std::move(sent)});
    }
    // The longest first, so that an image whose bytes begin another's is not taken for it.
    std::stable_sort(images_.begin(), images_.end(),
                     [](const Sent& a, const Sent& b) { return a.bytes.size() > b.bytes.size(); });
  }

  std::vector<Page> run() {
    page_start();
    while (i_ < b_.size()) {
      const auto c = static_cast<unsigned char>(b_[i_]);
      switch (c) {
        case escape: command(); continue;
        case '\f':
          ++i_;
          end_page();
          page_start();
          continue;
        case '\n': next_line(); break;
        case '\r': column_ = 0; break;
        case '\b':
          if (column_ > 0) --column_;
          break;
        case '\t': column_ = (column_ / 8 + 1) * 8; break;
        default:
          if (c >= 32 && c != 127) print(b_[i_]);
          break;
      }
      ++i_;
    }
    if (marked_) end_page();
    return std::move(pages_);
  }

 private:
  struct Sent {
    std::string name;
    std::string bytes;
  };

  // A form image sent at the head of the page stands as one line.
  void page_start() {
    for (const Sent& image : images_) {
      if (b_.substr(i_, image.bytes.size()) == image.bytes) {
        page_.lines.push_back(image_line(image.name));
        marked_ = true;
        i_ += image.bytes.size();
        return;
      }
    }
  }

  void end_page() {
    if (!line_.empty()) page_.lines.push_back(std::move(line_));
    pages_.push_back(std::move(page_));
    page_ = {};
    line_.clear();
    column_ = 0;
    marked_ = false;
  }

  void next_line() {
    page_.lines.push_back(std::move(line_));
    line_.clear();
  }

  void print(char c) {
    if (column_ >= line_.size()) {
      line_.append(column_ - line_.size(), ' ');
      line_ += c;
    } else if (c != ' ') {
      line_[column_] = c;
    }
    ++column_;
    if (c != ' ') marked_ = true;
  }

  // A printer command at an escape byte. Two-character commands (ESC E, ESC 9, ...), or
  // a parameterised one: ESC, a character from '!' to '/', a group character from '`'
  // to '~' (some commands have none), then values, each a signed decimal number and a
  // parameter character, lower case when another value follows, upper case for the
  // last. A value of the commands that carry data (W, and the transparent print data
  // &p..X) counts the data bytes that follow it. Bytes that break the form end the
  // command and are read as bytes of their own.
  void command() {
    ++i_;
    if (i_ >= b_.size()) return;
    const auto kind = static_cast<unsigned char>(b_[i_]);
    if (in(kind, 48, 126)) {
      ++i_;
      if (kind == 'E' && marked_) end_page();  // the printer reset ejects the page
      return;
    }
    if (!in(kind, 33, 47)) return;  // not a command: the escape byte alone is dropped
    ++i_;
    unsigned char group = 0;
    if (i_ < b_.size() && in(static_cast<unsigned char>(b_[i_]), 96, 126)) group = b_[i_++];
    while (i_ < b_.size()) {
      if (b_[i_] == '+' || b_[i_] == '-') ++i_;
      std::size_t value = 0;
      bool digits = false;
      while (i_ < b_.size() && b_[i_] >= '0' && b_[i_] <= '9') {
        digits = true;
        if (value < b_.size()) value = value * 10 + static_cast<std::size_t>(b_[i_] - '0');
        ++i_;
      }
      if (i_ < b_.size() && b_[i_] == '.') {
        ++i_;
        while (i_ < b_.size() && b_[i_] >= '0' && b_[i_] <= '9') ++i_;
      }
      if (i_ >= b_.size()) return;
      const auto parameter = static_cast<unsigned char>(b_[i_]);
      const bool more = in(parameter, 96, 126);
      if (!more && !in(parameter, 64, 94)) return;
      ++i_;
      const auto upper = static_cast<unsigned char>(more ? parameter - 32 : parameter);
      const bool data = upper == 'W' || (kind == '&' && group == 'p' && upper == 'X') ||
                        (kind == '*' && group == 'b' && upper == 'V');
      if (data && digits) i_ += std::min(value, b_.size() - i_);
      if (kind == '%' && group == 0 && upper == 'B') skip_graphics_language();
      if (kind == '%' && group == 0 && upper == 'X') skip_job_language();
      if (!more) return;
    }
  }

  // The plotter language runs up to the next escape byte (the one that leaves it).
  void skip_graphics_language() {
    const std::size_t next = b_.find(escape, i_);
    i_ = next == std::string_view::npos ? b_.size() : next;
  }

  // After a job start, the job-language lines ("@PJL ...") up to the printer language.
  void skip_job_language() {
    while (b_.substr(i_, 4) == "@PJL") {
      const std::size_t end = b_.find('\n', i_);
      i_ = end == std::string_view::npos ? b_.size() : end + 1;
    }
  }

  std::string_view b_;
  std::vector<Sent> images_;
  std::size_t i_ = 0;
  std::vector<Page> pages_;
  Page page_;
  std::string line_;
  std::size_t column_ = 0;
  bool marked_ = false;  // something printed on the page in progress
};

}  // namespace

std::vector<Page> decode_pages(std::string_view bytes, const std::vector<FormImage>& images) {
  return Decoder(bytes, images).run();
}

}  // namespace kvs::pdf
