// The record file's reader and writer. Any text is either refused with a
// RecordFileError, or read into a record whose file text reads back to the same record
// and writes again to the same text: nothing a program writes can change on its way
// through the next program. What is read is what the text means as JSON to a general
// parser (nlohmann-json): the same JSON as that parser writes it out reads to the same
// record, carried values too, and a text refused as not JSON is not JSON to it either.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  kvs::Record first;
  try {
    first = kvs::record_from_json(text, "fuzz.json");
  } catch (const kvs::RecordFileError& error) {
    const std::string message = error.what();
    const std::string not_json = "record file \"fuzz.json\": not JSON (";
    FUZZ_CHECK(message.find('\n') == std::string::npos);
    if (message.rfind(not_json + "a NUL byte at byte ", 0) == 0) {
      FUZZ_CHECK(std::memchr(text.data(), '\0', text.size()) != nullptr);
    } else if (message.rfind(not_json, 0) == 0) {
      FUZZ_CHECK(!Json::accept(text));
    }
    return 0;  // refused, with its one line
  }
  // The text is JSON, and means what was read.
  Json meaning;
  try {
    meaning = Json::parse(text);
  } catch (const Json::exception& error) {
    kvs::fuzz::broken(error.what(), __FILE__, __LINE__);  // read what is not JSON
  }
  kvs::Record respelled;
  try {
    respelled = kvs::record_from_json(meaning.dump(), "dumped.json");
  } catch (const kvs::RecordFileError& error) {
    kvs::fuzz::broken(error.what(), __FILE__, __LINE__);
  }
  FUZZ_CHECK(respelled == first);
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
  // which are also what a reader of the JSON finds, in the text read and in the text
  // written.
  FUZZ_CHECK(fields_only(first) == fields_only(second));
  FUZZ_CHECK(first.carried == second.carried);
  const Json whole = Json::parse(first_text);
  const Json carried = kvs::carried_json(first);
  for (const auto& item : carried.items()) {
    FUZZ_CHECK(whole.at(item.key()) == item.value());
    FUZZ_CHECK(meaning.at(item.key()) == item.value());
  }
  return 0;
}
