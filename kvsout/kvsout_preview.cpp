/*
 * Shows the pages of a print run on the screen, up to 24 lines at a time, until Escape. A loop
 * draws the screen, waits for a key and lets the key move the position, with a bell when it moves
 * nothing. The position is a page index and the first line shown: only the key step changes it,
 * and drawing only reads it. Pages and record are held by reference, so the caller's objects must
 * outlive the run.
 */
#include "kvsout/kvsout_preview.h"

#include <algorithm>
#include <string>

#include "program/colours.h"
#include "text/form_pages.h"

namespace kvs::suite {
namespace {

// The form and page a printed page is, from its title or its form image.
std::string page_name(const pdf::Page& page) {
  if (page.lines.empty()) return "";
  const std::string& first = page.lines[0];
  for (const FormPage& k : form_pages) {
    // A search that may match only at position 0, so a prefix test: a title line can go on after
    // the title, as "NJ1040-1 [DEMO01]" does.
    if (first.rfind(k.title, 0) == 0) return std::string(k.name);
    for (const char* folder : {"LASER/", ""})
      if (first == pdf::image_line(std::string(folder) + std::string(k.stem) + ".HP"))
        return std::string(k.name);
  }
  return "";
}

// The pages of a print run on the screen, one printed page at a time.
class Preview {
 public:
  static constexpr std::size_t text_rows = Console::rows - 1;  // row 25 is the status row

  Preview(Platform& p, const Record& r, const std::vector<pdf::Page>& pages)
      : p_(p), r_(r), pages_(pages) {}

  // Until Escape.
  void run() {
    for (;;) {
      draw();
      const int key = on_own_row_if_failing(p_.console, [&] { return p_.keyboard.read_key(); });
      if (key == key_escape) return;
      if (!move(key)) p_.console.bell();
    }
  }

 private:
  // The n - 1 keeps an exactly full page from getting an empty second screen: 24 lines give 0, and
  // 30 lines give 29 / 24 * 24 = 24.
  std::size_t last_top(std::size_t page) const {
    const std::size_t n = pages_[page].lines.size();
    return n == 0 ? 0 : (n - 1) / text_rows * text_rows;
  }

  // False when the key does nothing here.
  bool move(int key) {
    const std::size_t last = pages_.empty() ? 0 : pages_.size() - 1;
    if (pages_.empty()) return false;
    switch (key) {
      case ' ':
      case key_page_down:
        if (top_ < last_top(page_)) return top_ += text_rows, true;
        if (page_ == last) return false;
        return ++page_, top_ = 0, true;
      case key_page_up:
        if (top_ > 0) return top_ -= text_rows, true;
        if (page_ == 0) return false;
        --page_;
        // Going back lands on the earlier page's last screen, so PgUp undoes the PgDn that crossed
        // the page break.
        return top_ = last_top(page_), true;
      case 'N':
      case 'n':
      case key_right:
        if (page_ == last) return false;
        return ++page_, top_ = 0, true;
      case 'P':
      case 'p':
      case key_left:
        // On the first page, P still goes to the top when the page is scrolled; only at the top
        // does it do nothing.
        if (page_ > 0) return --page_, top_ = 0, true;
        if (top_ == 0) return false;
        return top_ = 0, true;
      case key_home: return page_ = 0, top_ = 0, true;
      case key_end: return page_ = last, top_ = 0, true;
      default: return false;
    }
  }

  void draw() {
    Console& c = p_.console;
    use_normal_colours(c, r_);
    c.clear();
    std::string status;
    if (pages_.empty()) {
      c.locate(12, 6);
      c.write("These settings print no page.");
      status = "Esc goes back to the print control";
    } else {
      const std::vector<std::string>& lines = pages_[page_].lines;
      for (std::size_t row = 0; row < text_rows && top_ + row < lines.size(); ++row) {
        std::string line = lines[top_ + row];
        // The page as it is: a line wider than the screen is cut, with a mark.
        if (line.size() > Console::columns) line = line.substr(0, Console::columns - 1) + "\xAF";
        if (line.empty()) continue;
        c.locate(static_cast<int>(row) + 1, 1);
        c.write(line);
      }
      const std::string name = page_name(pages_[page_]);
      const std::size_t shown = std::min(lines.size(), top_ + text_rows);
      status = (name.empty() ? "" : name + " | ") + "Page " + std::to_string(page_ + 1) + " of " +
               std::to_string(pages_.size()) + " | Lines " +
               std::to_string(lines.empty() ? 0 : top_ + 1) + "-" + std::to_string(shown) + " of " +
               std::to_string(lines.size()) + " | PgDn PgUp N P Home End Esc";
    }
    // The cut must come before the padding: the sizes are unsigned, so a longer status would make
    // the blank count below wrap round to a huge number.
    status = status.substr(0, widest);
    use_highlight_colours(c, r_);
    c.locate(Console::rows, 1);
    c.write(status + std::string(widest - status.size(), ' '));
    use_normal_colours(c, r_);
    // The cursor waits behind the status text, not in column 1, so a failing key read moves its
    // report to a new row.
    c.locate(Console::rows, static_cast<int>(status.size()) + 1);
  }

  Platform& p_;
  const Record& r_;
  const std::vector<pdf::Page>& pages_;
  std::size_t page_ = 0;
  std::size_t top_ = 0;  // the page's line shown on row 1
};

}  // namespace

void preview_pages(Platform& platform, const Record& record, const std::vector<pdf::Page>& pages) {
  Preview(platform, record, pages).run();
}

}  // namespace kvs::suite
