// In-memory console, keyboard and files for tests.
#include "testing/fakes.h"

#include "platform/failure.h"

namespace kvs {

std::string FakeConsole::full_line(int row) const {
  std::string text;
  text.reserve(columns);
  // Rows and columns count from 1 and the grid from 0. Row 0 turns into a huge index, which at()
  // rejects with an exception instead of reading outside the grid.
  for (const Cell& c : cells_.at(static_cast<std::size_t>(row - 1)))
    text += static_cast<char>(c.byte);
  return text;
}

std::string FakeConsole::cells() const {
  std::string all;
  all.reserve(static_cast<std::size_t>(rows) * columns);
  for (int row = 1; row <= rows; ++row) all += full_line(row);
  return all;
}

std::string FakeConsole::line(int row) const {
  std::string text = full_line(row);
  // On an all-blank row nothing is found and npos + 1 wraps to 0, so the whole text is erased and
  // the line is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

const FakeConsole::Cell& FakeConsole::cell(int row, int column) const {
  return cells_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

std::string FakeConsole::dump() const {
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    text += line(row);
    text += '\n';
  }
  return text;
}

void FakeConsole::show_clear(int foreground, int background) {
  for (auto& row : cells_) row.fill(Cell{' ', foreground, background});
  ++clears_;
}

void FakeConsole::show_cell(int row, int column, unsigned char byte, int foreground,
                            int background) {
  cells_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1)) =
      Cell{byte, foreground, background};
}

void FakeConsole::show_scroll(int foreground, int background) {
  // Goes from the top down, each row taking the one below it before that one is overwritten; the
  // other direction would fill the screen with copies of the last row.
  for (std::size_t r = 1; r < cells_.size(); ++r) cells_[r - 1] = cells_[r];
  cells_.back().fill(Cell{' ', foreground, background});
}

void FakeKeyboard::type(std::string_view text) {
  // Without the cast, a byte above 127 could become a negative key where char is signed, and 0xFF
  // would be -1, the pause mark.
  for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
}

void FakeKeyboard::press(int key) { keys_.push_back(key); }

void FakeKeyboard::pause() { keys_.push_back(pause_mark); }

// Pauses at the front are dropped, since every key before them has been read. A redraw key is
// taken off the queue and the loop goes on to the next key, so one call can use up several entries
// yet adds only one to `reads`. With no console set, the redraw key is swallowed all the same.
int FakeKeyboard::read_key() {
  ++reads;
  for (;;) {
    while (!keys_.empty() && keys_.front() == pause_mark) keys_.pop_front();
    if (keys_.empty()) {
      if (stop_at_end) throw KeysRanOut{};
      throw Failure(code::input_past_end);
    }
    const int key = keys_.front();
    keys_.pop_front();
    if (key != key_redraw) return key;
    if (screen_) screen_->redraw();
  }
}

// With A, F1, B, F1, pause, F1 queued, this returns true and leaves A, B, pause, F1. A second look
// returns false, because the last F1 stays behind the pause until A and B have been read. Leading
// pauses are stepped over but not removed.
bool FakeKeyboard::f1_pressed() {
  auto it = keys_.begin();
  while (it != keys_.end() && *it == pause_mark) ++it;  // what was held back has arrived
  bool pressed = false;
  while (it != keys_.end() && *it != pause_mark) {
    if (*it == key_f1) {
      // Erasing from a deque invalidates its iterators, so the walk must go on from the one erase
      // returns.
      it = keys_.erase(it);
      pressed = true;
    } else {
      ++it;
    }
  }
  return pressed;
}

std::size_t FakeKeyboard::remaining() const {
  std::size_t n = 0;
  for (int key : keys_) n += key != pause_mark;
  return n;
}

void FakeFiles::fail(const std::string& name, int code, int times) {
  failures_.push_back({name, code, times});
}

void FakeFiles::fail_write(const std::string& name, int code, int times) {
  write_failures_.push_back({name, code, times});
}

// Throws the failure planned for `name`, counting down the times it is planned for.
void FakeFiles::fail_as_planned(std::vector<Planned>& planned_failures, std::string_view name) {
  // Only the first plan for the name that still has times left acts. A count of -1 is never
  // lowered and so never runs out, and it hides any later plan for the same name.
  for (Planned& planned : planned_failures) {
    if (planned.name != name || planned.times == 0) continue;
    if (planned.times > 0) --planned.times;
    throw Failure(planned.code);
  }
}

void FakeFiles::write_atomically(std::string_view name, std::string_view bytes) {
  // Noted before anything can fail, so refused writes are in the list too. A planned failure comes
  // ahead of the checks on the name, and the old bytes are replaced only once all of them have
  // passed.
  writes.emplace_back(name);
  fail_as_planned(write_failures_, name);
  if (name.find('\0') != std::string_view::npos) throw Failure(code::path_not_found);
  if (const FileKind k = kind(name); k != FileKind::absent && k != FileKind::regular)
    throw Failure(code::path_file_access);
  files_[std::string(name)] = std::string(bytes);
}

std::vector<FolderEntry> FakeFiles::list(std::string_view folder, std::string_view prefix,
                                         std::string_view suffix) {
  // For "clients" this is "clients/"; for "" or "." it is empty, and then the test for a "/" below
  // leaves only names outside any folder.
  const std::string under =
      folder.empty() || folder == "." ? std::string() : std::string(folder) + "/";
  // Keyed by name, so a path that has both bytes and a set kind gives one entry, and the list
  // comes out in name order.
  std::map<std::string, FolderEntry> found;
  const auto consider = [&](const std::string& path) {
    if (path.compare(0, under.size(), under) != 0) return;
    const std::string name = path.substr(under.size());
    // The length test keeps prefix and suffix from sharing characters: "KV.JSN" begins with "KV"
    // and ends with "V.JSN", but its 6 characters are fewer than the 7 needed.
    if (name.find('/') != std::string::npos || name.size() < prefix.size() + suffix.size() ||
        !std::string_view(name).starts_with(prefix) || !std::string_view(name).ends_with(suffix))
      return;
    FolderEntry entry;
    entry.name = name;
    entry.kind = kind(path);
    entry.size = entry.kind == FileKind::regular ? bytes_of(path).size() : 0;
    if (const auto it = modified_.find(path); it != modified_.end()) entry.modified = it->second;
    // The bytes stand for the file's change: the same bytes, the same stamp.
    if (entry.kind == FileKind::regular)
      entry.stamp = std::to_string(std::hash<std::string>{}(bytes_of(path))) + "." + entry.modified;
    found[name] = std::move(entry);
  };
  for (const auto& [path, bytes] : files_) consider(path);
  for (const auto& [path, k] : kinds_) consider(path);
  std::vector<FolderEntry> entries;
  for (auto& [name, entry] : found) entries.push_back(std::move(entry));
  return entries;
}

// The name's kind is not looked at, unlike in write_atomically, and it is not changed either: a
// name set as a link takes the bytes, but exists() still says false for it.
void FakeFiles::write_through_links(std::string_view name, std::string_view bytes) {
  writes.emplace_back(name);
  fail_as_planned(write_failures_, name);
  if (name.find('\0') != std::string_view::npos) throw Failure(code::path_not_found);
  files_[std::string(name)] = std::string(bytes);
}

bool FakeFiles::cannot_be_written(std::string_view folder) {
  const std::string_view f = folder.empty() ? std::string_view(".") : folder;
  for (const std::string& ro : read_only_)
    if (ro == f) return true;
  return false;
}

// Taking the lock already held changes nothing. Both refusals return before the old lock is
// dropped, so a road that is refused keeps the lock it had.
Files::RoadLockTaken FakeFiles::take_road_lock(RoadLockKind kind, std::string_view lock_file,
                                               std::string_view) {
  RoadLockTaken taken;
  std::string& held = kind == RoadLockKind::folder ? held_folder_ : held_client_;
  bool& made = kind == RoadLockKind::folder ? made_folder_ : made_client_;
  if (held == lock_file) return taken;
  if (const auto it = problems_.find(lock_file); it != problems_.end()) {
    taken.problem = it->second;
    return taken;
  }
  if (const auto it = others_.find(lock_file); it != others_.end()) {
    taken.holder = it->second;
    return taken;
  }
  const std::string file(lock_file);
  const auto slash = file.rfind('/');
  // For "clients/.kvslocks/KVX.LCK" the folder is first "clients/.kvslocks"; taking off the 10
  // characters of "/.kvslocks" leaves "clients". A lock file without a "/" belongs to ".".
  std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
  // A lock file in the lock folder beside the clients: that folder's writability counts.
  if (folder == ".kvslocks")
    folder = ".";
  else if (folder.ends_with("/.kvslocks"))
    folder.resize(folder.size() - 10);
  // Has to come before `held` is set, because dropping clears it. The earlier lock's file is left
  // in place.
  drop_road_lock(kind, false);
  held = file;
  if (cannot_be_written(folder)) {
    taken.read_only = true;
  } else if (files_.find(file) == files_.end()) {
    // `made` is set only when the file was not there, so a later drop cannot remove a lock file
    // that this road merely found.
    files_[file] = "process 1 on /dev/fake\n";
    made = true;
  }
  return taken;
}

// Gives an empty text when the file has moved, otherwise the reason it has not; every check comes
// before the first change, so a refusal leaves both names as they were.
std::string FakeFiles::move_client(std::string_view folder, std::string_view name,
                                   std::string_view subfolder, bool back) {
  const std::string under =
      folder.empty() || folder == "." ? std::string() : std::string(folder) + "/";
  std::string stem(name);
  if (stem.ends_with(".JSN")) stem.resize(stem.size() - 4);
  // For "KVA.JSN" in "clients" the lock looked up is "clients/.kvslocks/KVA.LCK".
  if (const auto it = others_.find(under + ".kvslocks/" + stem + ".LCK"); it != others_.end())
    return "it is open in " + it->second;
  const std::string live = under + std::string(name);
  const std::string away = under + std::string(subfolder) + "/" + std::string(name);
  const std::string& from = back ? away : live;
  const std::string& to = back ? live : away;
  if (kind(under + std::string(subfolder)) != FileKind::absent &&
      kind(under + std::string(subfolder)) != FileKind::folder)
    return std::string(subfolder) + " " +
           std::string(kind_text(kind(under + std::string(subfolder)))) + ", not a folder";
  const auto it = files_.find(from);
  if (it == files_.end()) return std::string(name) + " is not there";
  if (kind(to) != FileKind::absent)
    return (back ? std::string() : std::string(subfolder) + "/") + std::string(name) +
           " is there already: nothing is moved";
  files_[to] = it->second;
  files_.erase(from);
  moves.push_back(from + " -> " + to);
  return "";
}

void FakeFiles::drop_road_lock(RoadLockKind kind, bool remove_made) {
  std::string& held = kind == RoadLockKind::folder ? held_folder_ : held_client_;
  bool& made = kind == RoadLockKind::folder ? made_folder_ : made_client_;
  // The erase needs the name in `held`, so it must come before the clear.
  if (remove_made && made) files_.erase(held);
  held.clear();
  made = false;
}

// A kind that was set wins over the bytes held under the same name.
FileKind FakeFiles::kind(std::string_view name) {
  if (const auto it = kinds_.find(name); it != kinds_.end()) return it->second;
  return exists(name) ? FileKind::regular : FileKind::absent;
}

std::string FakeFiles::bytes_of(std::string_view name) const {
  const auto it = files_.find(name);
  return it == files_.end() ? std::string() : it->second;
}

bool FakeFiles::exists(std::string_view name) {
  if (const auto it = kinds_.find(name); it != kinds_.end() && it->second != FileKind::regular)
    return false;
  return name.find('\0') == std::string_view::npos && files_.find(name) != files_.end();
}

std::string FakeFiles::read_all(std::string_view name) {
  reads.emplace_back(name);
  // A planned failure comes before the look for the file, so its code is thrown even for a name
  // that is not there.
  fail_as_planned(failures_, name);
  if (!exists(name)) throw Failure(code::file_not_found);
  const std::string& bytes = files_.find(name)->second;
  bytes_read += bytes.size();
  return bytes;
}

std::string FakeFiles::read_at(std::string_view name, std::uint64_t offset, std::size_t length) {
  reads.emplace_back(name);
  fail_as_planned(failures_, name);
  if (!exists(name)) throw Failure(code::file_not_found);
  const std::string& bytes = files_.find(name)->second;
  // Reading at or past the end is no failure. Near the end the part is shorter than asked: of 10
  // bytes, offset 8 and length 5 give 2.
  if (offset >= bytes.size()) return {};
  std::string part = bytes.substr(static_cast<std::size_t>(offset), length);
  bytes_read += part.size();
  return part;
}

void FakePrinter::send(std::string_view sent) {
  // Counted first, to match fail_at: after 3 sends, fail_at(2) plans number 5, the second send
  // from then. Failed sends use up a number as well.
  ++sends_;
  timed_out_ = false;
  if (always_ != 0) throw Failure(always_);
  for (const Planned& planned : failures_) {
    if (planned.send != sends_) continue;
    timed_out_ = planned.timed_out;
    throw Failure(planned.code);
  }
  bytes.append(sent);
}

// Asking clears the answer, so one time-out is reported once; the next send clears it too.
bool FakePrinter::timed_out() {
  const bool was = timed_out_;
  timed_out_ = false;
  return was;
}

}  // namespace kvs
