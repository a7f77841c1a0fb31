// The record file's reader and writer. Any text is either refused with a
// RecordFileError, or read into a record whose file text reads back to the same record
// and writes again to the same text: nothing a program writes can change on its way
// through the next program. The quick reading and the JSON parser alone agree on every
// text: the same record, or the same message.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "record_file.h"
#include "record_file_json.h"

namespace {

using Json = nlohmann::ordered_json;

// The record's own fields alone.
kvs::Record fields_only(kvs::Record record) {
  record.carried = {};
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string parser_refusal;
  kvs::Record by_parser;
  try {
    by_parser = kvs::record_from_json_by_parser(text, "fuzz.json");
  } catch (const kvs::RecordFileError& error) {
    parser_refusal = error.what();
  }
  kvs::Record first;
  try {
    first = kvs::record_from_json(text, "fuzz.json");
  } catch (const kvs::RecordFileError& error) {
    FUZZ_CHECK(parser_refusal == error.what());
    return 0;  // refused, with its one line
  }
  FUZZ_CHECK(parser_refusal.empty());
  FUZZ_CHECK(kvs::record_to_json(first) == kvs::record_to_json(by_parser));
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
  // The fields read back as they were, and so do the keys carried for other programs,
  // which are also what a reader of the JSON finds.
  FUZZ_CHECK(fields_only(first) == fields_only(second));
  FUZZ_CHECK(first.carried == second.carried);
  const Json whole = Json::parse(first_text);
  const Json carried = kvs::carried_json(first);
  for (const auto& item : carried.items()) FUZZ_CHECK(whole.at(item.key()) == item.value());
  return 0;
}
