// The record file's reader and writer. Any text is either refused with a
// RecordFileError, or read into a record whose file text reads back to the same record
// and writes again to the same text: nothing a program writes can change on its way
// through the next program. What is read is what the text means as JSON to a general
// parser (nlohmann-json): the same JSON as that parser writes it out reads to the same
// record, carried values too, and a text refused as not JSON is not JSON to it either.
// An object read again behind a long text of another program (which is not read but
// found by a scan) is read the same, or refused for the same fault at the same place.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "record/record_file.h"
#include "record/record_file_json.h"

namespace {

using Json = nlohmann::ordered_json;

// The record's own fields alone.
kvs::Record fields_only(kvs::Record record) {
  record.carried = {};
  return record;
}

const std::string pad_key = "suite_pad";
// What goes in front of an object's first key: a long plain text under `pad_key`.
const std::string pad = "\"" + pad_key + "\": \"" + std::string(70000, 'p') + "\", ";

// The message for a text with `pad` in it, from the message for the text without it:
// a place in the text moves on by the pad's length.
std::string moved(const std::string& message) {
  const std::string at = " at byte ";
  const std::size_t p = message.rfind(at);
  if (message.rfind("record file \"fuzz.json\": not JSON (", 0) != 0 || p == std::string::npos)
    return message;
  const std::size_t digits = p + at.size();
  const std::size_t byte = std::stoul(message.substr(digits));
  return message.substr(0, digits) + std::to_string(byte + pad.size()) + ")";
}

// The record read from `text`, or the message it is refused with.
std::optional<kvs::Record> read(std::string_view text, std::string& refusal) {
  try {
    return kvs::record_from_json(text, "fuzz.json");
  } catch (const kvs::RecordFileError& error) {
    refusal = error.what();
    return std::nullopt;
  }
}

// The object `text` (its first key right after the brace) read with `pad` before that
// key, as it was read alone: `first`, or the refusal `refusal`.
void check_padded(std::string_view text, const std::optional<kvs::Record>& first,
                  const std::string& refusal) {
  if (text.size() < 2 || text[0] != '{' || text[1] != '"' ||
      text.find(pad_key) != std::string_view::npos)
    return;
  const std::string padded = "{" + pad + std::string(text.substr(1));
  std::string padded_refusal;
  const std::optional<kvs::Record> second = read(padded, padded_refusal);
  FUZZ_CHECK(second.has_value() == first.has_value());
  if (!first) {
    FUZZ_CHECK(padded_refusal == moved(refusal));
    return;
  }
  FUZZ_CHECK(fields_only(*second) == fields_only(*first));
  Json carried = kvs::carried_json(*second);
  FUZZ_CHECK(carried.at(pad_key) == std::string(70000, 'p'));
  carried.erase(pad_key);
  FUZZ_CHECK(carried == kvs::carried_json(*first));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string refusal;
  const std::optional<kvs::Record> read_alone = read(text, refusal);
  check_padded(text, read_alone, refusal);
  if (!read_alone) {
    const std::string& message = refusal;
    const std::string not_json = "record file \"fuzz.json\": not JSON (";
    FUZZ_CHECK(message.find('\n') == std::string::npos);
    if (message.rfind(not_json + "a NUL byte at byte ", 0) == 0) {
      FUZZ_CHECK(std::memchr(text.data(), '\0', text.size()) != nullptr);
    } else if (message.rfind(not_json, 0) == 0) {
      FUZZ_CHECK(!Json::accept(text));
    }
    return 0;  // refused, with its one line
  }
  const kvs::Record& first = *read_alone;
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
