#include "suite/client_index.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/failure.h"
#include "record/client_files.h"
#include "record/record_file.h"
#include "program/summary.h"

namespace kvs::suite {
namespace {

constexpr std::string_view index_heading = "KVSINDEX 1";
constexpr std::size_t index_fields = 12;

std::string form_name(Single code) {
  if (code == 1) return "NJ-1040";
  if (code == 2) return "NJ-1040NR";
  return "";
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A field of an index line: a tab, a line end and a backslash are written escaped.
void put_field(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
}

std::string field_text(std::string_view field) {
  if (field.find('\\') == std::string_view::npos) return std::string(field);
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      text += field[i];
      continue;
    }
    const char next = field[++i];
    text += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return text;
}

std::string index_line(const ClientEntry& e, const std::string& name) {
  std::string line;
  const std::string fields[index_fields] = {
      name,
      e.stamp,
      e.saved,
      e.code,
      e.name,
      e.form,
      e.computed,
      e.printed,
      e.has_result ? "1" : "0",
      e.has_result ? std::to_string(std::llround(e.result)) : "0",
      e.readable ? "1" : "0",
      e.search};
  for (std::size_t i = 0; i < index_fields; ++i) {
    if (i) line += '\t';
    put_field(line, fields[i]);
  }
  line += '\n';
  return line;
}

// The entries of an index's text, with their files' names, in its order; none when the
// text is no index.
using Indexed = std::vector<std::pair<std::string, ClientEntry>>;
Indexed parse_index(std::string_view text) {
  Indexed entries;
  if (!text.starts_with(index_heading) || text.size() <= index_heading.size() ||
      text[index_heading.size()] != '\n')
    return entries;
  text.remove_prefix(index_heading.size() + 1);
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  entries.reserve(lines);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a cut line: the rest is read from the files
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::string_view f[index_fields];
    std::size_t n = 0;
    for (;;) {
      const std::size_t tab = line.find('\t');
      if (n == index_fields) break;
      f[n++] = line.substr(0, tab);
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    if (n != index_fields) continue;
    ClientEntry e;
    e.stamp = field_text(f[1]);
    e.saved = field_text(f[2]);
    e.code = field_text(f[3]);
    e.name = field_text(f[4]);
    e.form = field_text(f[5]);
    e.computed = field_text(f[6]);
    e.printed = field_text(f[7]);
    e.has_result = f[8] == "1";
    try {
      e.result = e.has_result ? std::stod(std::string(f[9])) : 0;
    } catch (const std::exception&) {
      continue;
    }
    e.readable = f[10] == "1";
    e.search = field_text(f[11]);
    entries.emplace_back(field_text(f[0]), std::move(e));
  }
  return entries;
}

// A stand-in record for the mark, holding only what the computation reads: what the
// programs change as the road goes (where it is, print settings, the colours, what the
// suite carries) and what the computation writes are left out.
std::uint64_t fnv(std::string_view bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::string return_inputs_mark(const Record& record) {
  Record inputs = record;
  inputs.figures = {};
  inputs.state_summary = {};
  inputs.nj_form_code = 0;
  inputs.schedule_abc_needed = 0;
  inputs.nj_estimates_needed = 0;
  inputs.marginal_rate = 0;
  inputs.save_return_flag = 0;
  inputs.state_program_name.clear();
  inputs.calc_return_menu.clear();
  inputs.printer_type.clear();
  inputs.page_order.clear();
  inputs.collation.clear();
  inputs.print_status = 0;
  inputs.copy_pass = 0;
  inputs.form_copies = {};
  inputs.screen_colours = {};
  inputs.carried = Carried();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(fnv(record_to_json(inputs))));
  return text;
}

void mark_computed(Record& record) {
  set_carried_text(record, "suite_computed", return_inputs_mark(record));
}

void mark_printed(Record& record, const std::string& when, const std::string& where) {
  set_carried_text(record, "suite_printed", when + " " + where);
}

void describe_client(ClientEntry& e, const Record& client) {
  if (!client.client_code.empty()) e.code = client.client_code;
  e.name = client.client_title;
  e.form = form_name(client.nj_form_code);
  const std::optional<std::string> computed = carried_text(client, "suite_computed");
  e.computed = computed                   ? (*computed == return_inputs_mark(client) ? "yes" : "no")
               : client.nj_form_code != 0 ? "no"
                                          : "";
  e.printed = carried_text(client, "suite_printed").value_or("");
  e.has_result = false;
  if (client.nj_form_code != 0) {
    try {
      for (const SummaryLine& line : summary_lines(client)) {
        if (line.label == "REFUND")
          e.result = line.amount;
        else if (line.label == "BALANCE DUE")
          e.result = -double(line.amount);
        else
          continue;
        e.has_result = true;
      }
    } catch (const Failure&) {
      e.has_result = false;  // an amount beyond the screen's range is not shown
    }
  }
  std::string digits;
  for (const char c : client.taxpayer_id)
    if (c >= '0' && c <= '9') digits += c;
  e.search = upper(e.code + "\n" + client.client_title + "\n" + client.last_name + "\n" +
                   client.first_name + "\n" + client.spouse_name + "\n" + client.spouse_first_name +
                   "\n" + digits);
}

std::vector<ClientEntry> indexed_clients(Files& files, const std::string& directory,
                                         IndexUse* use) {
  IndexUse counted;
  IndexUse& u = use ? *use : counted;
  const std::string index_path = in_folder(directory, index_file_name);
  Indexed index;
  try {
    index = parse_index(files.read_client(index_path));
  } catch (const Failure&) {
    // No index yet, or one that cannot be used: every file is read.
  }
  const std::size_t indexed = index.size();
  // The index is written in the order the folder lists its files, which a folder keeps
  // while nothing changes: the entry at the same place is looked at first, and only
  // when it is another file's are the entries looked up by name.
  std::unordered_map<std::string_view, std::size_t> by_name;
  std::size_t place = 0;
  const auto entry_for = [&](const std::string& name) -> ClientEntry* {
    if (place < index.size() && index[place].first == name) return &index[place++].second;
    if (by_name.empty())
      for (std::size_t i = 0; i < index.size(); ++i) by_name.emplace(index[i].first, i);
    const auto it = by_name.find(name);
    if (it == by_name.end()) return nullptr;
    place = it->second + 1;
    return &index[it->second].second;
  };
  std::size_t kept = 0;
  bool changed = false;
  std::vector<ClientEntry> clients;
  const std::vector<FolderEntry> listing = files.list(directory, "KV", ".JSN");
  clients.reserve(listing.size());
  for (const FolderEntry& found : listing) {
    const std::string& name = found.name;
    if (name.size() <= 6) continue;
    ClientEntry entry;
    // A link, a FIFO, a device or a folder under a client file's name is shown as what
    // it is, and is never opened (a link may lead out of the folder).
    if (found.kind != FileKind::regular) {
      entry.file = in_folder(directory, name);
      entry.code = name.substr(2, name.size() - 6);
      entry.saved = found.modified;
      entry.readable = false;
      entry.name = found.kind == FileKind::link     ? "(a symbolic link: not opened)"
                   : found.kind == FileKind::folder ? "(a folder: not opened)"
                   : found.kind == FileKind::fifo   ? "(a FIFO: not opened)"
                   : found.kind == FileKind::device ? "(a device: not opened)"
                                                    : "(not a regular file: not opened)";
      clients.push_back(std::move(entry));
      continue;
    }
    if (ClientEntry* known = entry_for(name);
        known && !found.stamp.empty() && known->stamp == found.stamp) {
      entry = std::move(*known);
      known->stamp.clear();  // taken: a second file of that name (none) would be read
      ++kept;
    } else {
      changed = true;
      ++u.files_read;
      entry.code = name.substr(2, name.size() - 6);
      entry.stamp = found.stamp;
      entry.saved = found.modified;
      try {
        describe_client(entry, record_from_json(files.read_client(in_folder(directory, name)),
                                                in_folder(directory, name)));
      } catch (const RecordFileError&) {
        entry.readable = false;
        entry.name = "(this file cannot be read)";
      } catch (const Failure&) {
        entry.readable = false;
        entry.name = "(this file cannot be read)";
      }
      if (entry.search.empty()) entry.search = upper(entry.code);
    }
    entry.file = in_folder(directory, name);
    entry.saved = found.modified;
    clients.push_back(std::move(entry));
  }
  if ((changed || kept != indexed) &&
      !files.cannot_be_written(directory.empty() ? "." : directory)) {
    std::string text(index_heading);
    text += '\n';
    for (const ClientEntry& e : clients) {
      if (e.stamp.empty()) continue;  // not a regular file: nothing was read
      // An entry whose file could not be read now is read again next time.
      if (e.readable || e.name != "(this file cannot be read)")
        text += index_line(e, name_of(e.file));
    }
    try {
      files.write_atomically(index_path, text);
      u.index_written = true;
    } catch (const Failure&) {
      // The index only saves reading: without it every list reads the files.
    }
  }
  return clients;
}

}  // namespace kvs::suite
