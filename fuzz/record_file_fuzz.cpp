// The record file's reader and writer. Any text is either refused with a
// RecordFileError, or read into a record whose file text reads back to the same record
// and writes again to the same text: nothing a program writes can change on its way
// through the next program.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "record_file.h"

namespace {

using Json = nlohmann::ordered_json;

// The names of the record's own fields: the keys of an empty record's file.
const std::set<std::string>& record_field_names() {
  static const std::set<std::string> names = [] {
    std::set<std::string> keys;
    const Json empty = Json::parse(kvs::record_to_json(kvs::Record{}));
    for (const auto& item : empty.items()) keys.insert(item.key());
    return keys;
  }();
  return names;
}

// The keys the module does not use, with their values, in the file's order.
Json carried_only(const Json& carried) {
  Json out = Json::object();
  for (const auto& item : carried.items())
    if (!record_field_names().contains(item.key())) out[item.key()] = item.value();
  return out;
}

// The record's own fields alone.
kvs::Record fields_only(kvs::Record record) {
  record.carried = Json::object();
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kvs::Record first;
  try {
    first = kvs::record_from_json(text, "fuzz.json");
  } catch (const kvs::RecordFileError&) {
    return 0;  // refused, with its one line
  }
  // Read, write, read again, write again.
  const std::string first_text = kvs::record_to_json(first);
  kvs::Record second;
  try {
    second = kvs::record_from_json(first_text, "written.json");
  } catch (const kvs::RecordFileError& error) {
    kvs::fuzz::broken(error.what(), __FILE__, __LINE__);  // the module refuses its own file
  }
  const std::string second_text = kvs::record_to_json(second);
  FUZZ_CHECK(first_text == second_text);
  // The fields read back as they were, and so do the keys carried for other programs.
  // (The record's own fields in `carried` hold the input's spelling the first time and
  // the written one the second, so they are compared through the fields themselves.)
  FUZZ_CHECK(fields_only(first) == fields_only(second));
  FUZZ_CHECK(carried_only(first.carried) == carried_only(second.carried));
  return 0;
}
