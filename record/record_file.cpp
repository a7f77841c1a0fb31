// The record file's text: the return record as one JSON object. The field table
// (record_fields.h) drives the reader (record_reader.cpp) and the writer
// (record_writer.cpp), so the name, kind and length of every field are stated once; here
// are the text's doors and the values it carries for other programs. Reading and writing
// the file on disk are the platform's (posix/record_files.cpp).
#include "record/record_file.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/cp437.h"
#include "platform/failure.h"
#include "text/messages.h"
#include "record/record_fields.h"
#include "record/record_file_json.h"

namespace kvs {

using namespace record_fields;

namespace {

using Json = nlohmann::ordered_json;

// A JSON value made in memory, as the file's writer lays it out at `depth`.
void append_json(std::string& out, const Json& j, int depth) {
  auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(2 * level), ' ');
  };
  switch (j.type()) {
    case Json::value_t::object: {
      if (j.empty()) {
        out += "{}";
        break;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, value] : j.items()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        append_string(out, key);
        out += ": ";
        append_json(out, value, depth + 1);
      }
      newline(depth);
      out += '}';
      break;
    }
    case Json::value_t::array: {
      if (j.empty()) {
        out += "[]";
        break;
      }
      out += '[';
      bool first = true;
      for (const auto& value : j) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        append_json(out, value, depth + 1);
      }
      newline(depth);
      out += ']';
      break;
    }
    case Json::value_t::string: append_string(out, j.get_ref<const std::string&>()); break;
    case Json::value_t::number_float: append_double(out, j.get<double>()); break;
    default: out += j.dump(); break;  // null, booleans, integers
  }
}

}  // namespace

bool Carried::operator==(const Carried& other) const {
  if (fields_ == other.fields_) return true;
  const auto mine = unknown_members(*this);
  const auto theirs = unknown_members(other);
  if (mine.size() != theirs.size()) return false;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (*mine[i].first != *theirs[i].first) return false;
    if (mine[i].second != theirs[i].second &&
        Json::parse(mine[i].second) != Json::parse(theirs[i].second))
      return false;
  }
  return true;
}

Record record_from_file_text(std::string bytes, const std::string& source) {
  auto text = std::make_shared<const std::string>(std::move(bytes));
  return parse_record(*text, source, text);
}

namespace {

// Carried values this long are written from where they are kept rather than copied
// into the file's text.
constexpr std::size_t large_value = 65536;

template <class Write>
void save_with(const Record& record, Write write) {
  // Everything that can fail before the disk is touched comes first.
  std::string text;
  std::vector<std::pair<std::size_t, std::string_view>> breaks;
  write_record_text(record, text, &breaks, large_value);
  std::vector<std::string_view> pieces;
  pieces.reserve(2 * breaks.size() + 1);
  std::size_t from = 0;
  for (const auto& [at, value] : breaks) {
    pieces.push_back(std::string_view(text).substr(from, at - from));
    pieces.push_back(value);
    from = at;
  }
  pieces.push_back(std::string_view(text).substr(from));
  write(RecordPieces(pieces));
}

}  // namespace

void record_to_pieces(const Record& record, const std::function<void(RecordPieces)>& write) {
  save_with(record, write);
}

Json carried_json(const Record& record) {
  Json out = Json::object();
  for (const auto& [key, value] : unknown_members(record.carried)) out[*key] = Json::parse(value);
  return out;
}

void set_carried(Record& record, const Json& object) {
  auto carried = std::make_shared<CarriedFields>();
  auto text = std::make_shared<std::string>();
  for (const auto& [key, value] : object.items()) {
    int field = -1;
    field = field_named(key);
    CarriedFields::Entry e{field, field < 0 ? key : std::string(), text->size(), 0};
    if (field < 0) append_json(*text, value, 1);
    e.length = text->size() - e.offset;
    carried->entries.push_back(std::move(e));
  }
  carried->text = std::move(text);
  record.carried = Carried(std::move(carried));
}

// One key looked up in the carried values' own text: only its value is parsed, and only
// when it is a string (the reader keeps each value as the file spelled it, and a key is
// never given twice).
std::optional<std::string> carried_text(const Record& record, std::string_view key) {
  const CarriedFields* f = record.carried.fields();
  if (!f) return std::nullopt;
  for (const auto& e : f->entries) {
    if (e.field >= 0 || e.key != key) continue;
    const std::string_view value = f->value(e);
    const std::size_t start = value.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || value[start] != '"') return std::nullopt;
    const Json parsed = Json::parse(value);
    return cp437::from_utf8(parsed.get_ref<const std::string&>());
  }
  return std::nullopt;
}

void set_carried_text(Record& record, std::string_view key, std::optional<std::string> value) {
  Json carried = carried_json(record);
  if (value)
    carried[std::string(key)] = cp437::to_utf8(*value);
  else
    carried.erase(std::string(key));
  set_carried(record, carried);
}

}  // namespace kvs
