/*
 * Writes a batch as text carried in the record, one line per item (a word, a blank, a value), and
 * reads it back; the words set_batch writes must stay the ones batch_of knows.
 */
#include "suite/batch_print.h"

#include <string_view>

#include "record/record_file.h"

namespace kvs::suite {

namespace {
constexpr std::string_view key = "suite_batch";
}

std::optional<BatchPrint> batch_of(const Record& record) {
  const std::optional<std::string> text = carried_text(record, key);
  // No text means no batch; an empty text still gives one, with the default folder ".".
  if (!text) return std::nullopt;
  BatchPrint b;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and a last line with no line end would be
    // read forever.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // Only the first blank splits, so "pdf My Files" gives the folder "My Files".
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string_view word = line.substr(0, blank);
    const std::string value(line.substr(blank + 1));
    if (word == "pdf") {
      b.to_pdf = true;
      b.pdf_folder = value;
    } else if (word == "folder") {
      b.folder = value;
    } else if (word == "home") {
      b.home = value;
    } else if (word == "todo") {
      b.todo.push_back(value);
    } else if (word == "now") {
      b.now = value;
    } else if (word == "done") {
      b.done.push_back(value);
    }
  }
  return b;
}

void set_batch(Record& record, const std::optional<BatchPrint>& batch) {
  if (!batch) {
    set_carried_text(record, key, std::nullopt);
    return;
  }
  // A name holds no line end (a batch leaves such a file out), so one a line is enough.
  std::string text = "folder " + batch->folder + "\n";
  // The line itself sets to_pdf on reading, so it is written even when the folder is empty.
  if (batch->to_pdf) text += "pdf " + batch->pdf_folder + "\n";
  if (!batch->home.empty()) text += "home " + batch->home + "\n";
  // Line order is the order of the list read back.
  for (const std::string& f : batch->todo) text += "todo " + f + "\n";
  if (!batch->now.empty()) text += "now " + batch->now + "\n";
  for (const std::string& d : batch->done) text += "done " + d + "\n";
  set_carried_text(record, key, text);
}

}  // namespace kvs::suite
