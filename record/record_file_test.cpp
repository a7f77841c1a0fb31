/*
 * Exercises the trip of a Record to JSON text and back, and the files that hold that text. Records
 * built in code, mostly by filled(), go through record_to_json or save_record, and what comes out
 * is examined as raw text by token() and tokens(), as JSON by a general parser, and as a Record by
 * reading it again. Hand-written texts go the other way, through record_from_json or load_record,
 * and must either give the expected record or be refused with an exact message. The tests on the
 * RecordFile fixture each get a folder of their own, whose listing shows whether a save left
 * anything behind.
 */
#include "record/record_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "platform/failure.h"
#include "record/record_file_json.h"
#include "testing/test_dirs.h"
#include "testing/test_support.h"

namespace kvs {
namespace {

using Json = nlohmann::ordered_json;

// The record's fields in the order of the record, as the record file names them.
const std::vector<std::string> field_names = {"filing_status",
                                              "nj_started",
                                              "client_title",
                                              "taxpayer_id",
                                              "spouse_id",
                                              "street_address",
                                              "city_state_zip",
                                              "county_municipality_code",
                                              "spouse_name",
                                              "first_name",
                                              "spouse_first_name",
                                              "last_name",
                                              "taxpayer_checkoff",
                                              "spouse_checkoff",
                                              "federal_estimate_only",
                                              "taxpayer_age",
                                              "taxpayer_blind",
                                              "spouse_age",
                                              "spouse_blind",
                                              "dependent_children_a",
                                              "dependent_children_b",
                                              "other_dependents",
                                              "federal_figures_a",
                                              "federal_figures_b",
                                              "federal_medical",
                                              "federal_nj_estimates",
                                              "federal_totals_a",
                                              "federal_totals_b",
                                              "federal_detail_count",
                                              "nj_form_code",
                                              "schedule_abc_needed",
                                              "nj_estimates_needed",
                                              "marginal_rate",
                                              "state_summary",
                                              "item_amounts",
                                              "figures",
                                              "estimate_figures",
                                              "answers",
                                              "form_copies",
                                              "save_return_flag",
                                              "file_prefix",
                                              "client_code",
                                              "firm_record_number",
                                              "screen_colours",
                                              "state_program_name",
                                              "calc_return_menu",
                                              "printer_type",
                                              "page_order",
                                              "collation",
                                              "print_status",
                                              "copy_pass"};

// Puts the bytes on disk without going through save_record, so that a test can plant text that a
// save would not produce. Binary mode keeps the bytes as given, truncation drops any earlier
// content, and the stream closes on return, so a load that follows sees the whole file.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names directly inside the folder, without descending into subfolders. A set makes the
// comparison independent of the order in which the system lists them; the save tests use it to
// show that no temporary file is left next to the target.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// Gives each test a new empty folder and removes it afterwards, so that tests cannot see each
// other's files and a folder listing holds just what the test made.
class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer ending in them;
    // afterwards the string holds the real folder name, which is why it is copied to dir only
    // after the call.
    std::string tmpl = test_folder_base() + "/record_file_test.XXXXXX";
    // A fatal failure in SetUp makes the test body be skipped, so no test runs with an empty dir
    // and writes its files somewhere else.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    path = dir + "/KVSRETRN.JSON";
  }
  void TearDown() override {
    // A test may have taken away the write permission of the folder, as the read-only one does
    // with 0500; without giving it back, an ordinary user could not delete the entries and the
    // folder would stay.
    chmod(dir.c_str(), 0700);
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  // SetUp chooses this name but creates nothing there, so a test's first save meets no existing
  // file unless the test has written one.
  std::string path;
};

// The written text of one field (up to the comma or line end), e.g. "0.019".
std::string token(const std::string& json, const std::string& key) {
  // The colon and one space are part of the search, so this works on the spaced form that
  // record_to_json writes and not on compact JSON. The quotes around the key keep a longer key
  // that contains it from matching.
  auto at = json.find("\"" + key + "\": ");
  EXPECT_NE(at, std::string::npos) << key;
  // EXPECT_NE records the failure but lets the function go on, so the missing key has to be caught
  // here before npos is used in the arithmetic below.
  if (at == std::string::npos) return "";
  // Skips the key, its two quotes, the colon and the space, which makes four more characters than
  // the key has. For "marginal_rate": 0.019, the next line then starts at the 0 and stops before
  // the comma. A text value with a comma inside would be cut there, so this suits numbers and the
  // empty text.
  at += key.size() + 4;
  return json.substr(at, json.find_first_of(",\n", at) - at);
}

// The written texts of the elements of a table, one per line in the pretty form.
std::vector<std::string> tokens(const std::string& json, const std::string& key) {
  auto at = json.find("\"" + key + "\": [");
  EXPECT_NE(at, std::string::npos) << key;
  std::vector<std::string> out;
  std::istringstream lines(json.substr(at));
  std::string line;
  // Drops the line with the key and the opening bracket, so that the loop starts at element 0.
  std::getline(lines, line);
  // The line with the closing bracket ends the table. An element whose own text held a ] would end
  // it early, so tables read this way must not contain one.
  while (std::getline(lines, line) && line.find(']') == std::string::npos) {
    auto b = line.find_first_not_of(' ');
    // Trims the comma that follows each element but the last, together with any spaces, while the
    // quotes of a text stay: the line for byte 205 in a table comes out as the character with its
    // two quotes.
    auto e = line.find_last_not_of(", ");
    out.push_back(line.substr(b, e - b + 1));
  }
  return out;
}

// Every field set to something other than its empty value, with the awkward numbers.
Record filled() {
  Record r;
  r.filing_status = 2;
  r.nj_started = 1;
  r.client_title = "Mr. & Mrs. O'Brien \"Jr.\"";
  r.taxpayer_id = "123-45-6789";
  r.spouse_id = "987-65-4321";
  r.street_address = "12 Rue de l'\x82glise";  // byte 130 is é
  r.city_state_zip = "Trenton, NJ 08608";
  r.county_municipality_code = "1102";
  r.spouse_name = "Ann";
  r.first_name = "Bob";
  r.spouse_first_name = "Ann";
  r.last_name = "Smith";
  r.taxpayer_checkoff = "Y";
  r.spouse_checkoff = "N";
  r.federal_estimate_only = "N";
  r.taxpayer_age = 66;
  r.taxpayer_blind = 1;
  r.spouse_age = 64.5f;
  r.spouse_blind = 0.25f;
  r.dependent_children_a = 3;
  r.dependent_children_b = 1;
  r.other_dependents = 2;
  // The factors have no exact binary form, so the tables fill with singles whose shortest decimal
  // takes some work to find; the second table adds negative values.
  for (int i = 0; i < 101; ++i) {
    r.federal_figures_a[i] = i * 1.1f + 0.019f;
    r.federal_figures_b[i] = -i / 3.0f;
  }
  r.federal_medical = 1234.56;
  r.federal_nj_estimates = 0.1;
  for (int i = 0; i < 121; ++i) {
    r.federal_totals_a[i] = i * 0.1 + 1e-7;
    r.federal_totals_b[i] = -i * 1234.5678901234;
    r.item_amounts[i] = i / 7.0;
    // Written for the whole table first, because the slots set one by one further down must
    // overwrite it. The same holds for item_amounts; slot 7 of that table keeps its 7 / 7.0, which
    // a later test expects to be written as 1.
    r.figures[i] = i * 0.3f;
  }
  r.federal_detail_count = 7;
  r.nj_form_code = 2;
  r.schedule_abc_needed = 1;
  r.nj_estimates_needed = 1;
  r.marginal_rate = 0.019f;
  for (int i = 0; i < 11; ++i) r.state_summary[i] = i * 100.5f;
  r.item_amounts[1] = DBL_MAX;
  r.item_amounts[2] = -DBL_MAX;
  r.item_amounts[3] = std::numeric_limits<double>::denorm_min();
  // This value and the next stand on either side of the limit for plain digits: 9007199254740991
  // is written out as a whole number, 9007199254740992 with an exponent.
  r.item_amounts[4] = 9007199254740992.0;  // 2^53
  r.item_amounts[5] = 9007199254740991.0;
  // Negative zero compares equal to zero, so it does not disturb comparisons of whole records
  // although its sign is lost in the file.
  r.item_amounts[6] = -0.0;
  r.figures[1] = std::numeric_limits<float>::denorm_min();
  r.figures[2] = FLT_MAX;
  r.figures[3] = -FLT_MAX;
  r.figures[4] = FLT_MIN;
  r.figures[5] = -0.0f;
  r.figures[6] = 1e-40f;  // subnormal
  r.figures[7] = 3;
  const std::uint32_t awkward = 0x15ae43fd;  // 7.038531e-26
  // Copied as bits, so that exactly this single is stored and no rounding of a decimal literal
  // comes into it.
  std::memcpy(&r.figures[8], &awkward, sizeof awkward);
  for (int i = 0; i < 61; ++i) r.estimate_figures[i] = i / 9.0f;
  // Starts at 1 because slot 0 of the answers has rules of its own: it also accepts the number 0
  // from a file and is then written back as an empty text. The last byte of each text lies above
  // 127, so it has to be translated to UTF-8 and back.
  for (int i = 1; i < 51; ++i) r.answers[i] = "A" + std::to_string(i) + "\xCD";
  for (int i = 0; i < 100; ++i) r.form_copies[i] = static_cast<float>(i % 3) + 0.5f;
  r.save_return_flag = 1;
  r.file_prefix = "C:\\CLIENTS\\";
  r.client_code = "SMI001";
  r.firm_record_number = 12;
  // The last two are the ends of the range accepted for these integers; one step further, such as
  // 32768, is refused on reading.
  r.screen_colours = {15, 1, -32768, 32767};
  r.state_program_name = "KVSENTRY";
  r.calc_return_menu = "KVSMAIN";
  r.printer_type = "L";
  r.page_order = "F";
  r.collation = "Y";
  r.print_status = 1;
  r.copy_pass = 2;
  return r;
}

// Takes the record by value, so the caller's own keeps what it carries. It is for comparing a
// record read from a file with one built in code, where only the fields are to count.
Record without_carried(Record r) {
  r.carried = {};
  return r;
}

TEST_F(RecordFile, EveryFieldRoundTrips) {
  const Record r = filled();
  save_record(path, r);
  // Kept now because the second save below goes to the same path and replaces this text.
  const std::string first = read_bytes(path);
  Record back = load_record(path);
  EXPECT_EQ(without_carried(back), r);
  // The comparison above cannot see this, since -0.0 == 0.0. filled() put negative zeros in these
  // two slots, and they are written as a plain 0, so the sign must be gone after the load.
  EXPECT_FALSE(std::signbit(back.figures[5]));
  EXPECT_FALSE(std::signbit(back.item_amounts[6]));

  // All the fields, each once, in the record's order.
  Json written = Json::parse(first);
  // Json is the ordered variant, which hands out its keys in file order; the default
  // nlohmann::json would sort them by name and the order could not be checked.
  std::vector<std::string> keys;
  for (auto& [k, v] : written.items()) keys.push_back(k);
  EXPECT_EQ(keys, field_names);

  // Writing what was read gives the same text again.
  save_record(path, back);
  // The record saved the second time also holds what the load stored in carried, so this shows
  // that reading adds nothing to the text and moves nothing in it.
  EXPECT_EQ(read_bytes(path), first);
  EXPECT_EQ(load_record(path), back);
}

TEST_F(RecordFile, NumbersAreWrittenInTheirShortestForm) {
  Record r = filled();
  const std::string text = record_to_json(r);
  // The digits are chosen for a single here. If the value were widened to a double and written in
  // the shortest form for that, the text would have a long tail of digits instead of 0.019.
  EXPECT_EQ(token(text, "marginal_rate"), "0.019");
  EXPECT_EQ(token(text, "taxpayer_age"), "66");
  EXPECT_EQ(token(text, "spouse_age"), "64.5");
  EXPECT_EQ(token(text, "federal_nj_estimates"), "0.1");
  EXPECT_EQ(token(text, "federal_medical"), "1234.56");
  auto figures = tokens(text, "figures");
  ASSERT_EQ(figures.size(), 121u);
  EXPECT_EQ(figures[0], "0");
  // The smallest single is about 1.4e-45 and its neighbours are 0 and about 2.8e-45. 1e-45 is
  // nearer to it than to either of them, so one digit is enough to read it back.
  EXPECT_EQ(figures[1], "1e-45");
  EXPECT_EQ(figures[2], "3.4028235e+38");
  // The lowest single is the largest with its sign turned, so the same eight digits must come out.
  EXPECT_EQ(figures[3], "-3.4028235e+38");
  EXPECT_EQ(figures[5], "0");  // negative zero
  EXPECT_EQ(figures[6], "1e-40");
  EXPECT_EQ(figures[7], "3");
  // The one single whose shortest decimal, read as a double and narrowed, gives its
  // neighbour: a longer decimal is written.
  EXPECT_EQ(figures[8], "7.0385307e-26");
  auto amounts = tokens(text, "item_amounts");
  ASSERT_EQ(amounts.size(), 121u);
  EXPECT_EQ(amounts[1], "1.7976931348623157e+308");
  EXPECT_EQ(amounts[4], "9.007199254740992e+15");  // 2^53 is no longer written as an integer
  EXPECT_EQ(amounts[5], "9007199254740991");
  EXPECT_EQ(amounts[6], "0");
  // Slot 7 still has the value of the filling loop, 7 / 7.0, and shows that a double with a whole
  // value is written without a point.
  EXPECT_EQ(amounts[7], "1");
  EXPECT_EQ(tokens(text, "screen_colours"),
            (std::vector<std::string>{"15", "1", "-32768", "32767"}));
}

// The fewest significant digits with which printf's rounding gives `v` back both by
// reading a double and narrowing it and by reading a single.
int shortest_digits(float v) {
  char buf[64];
  // Tries precisions from one digit upwards and stops at the first that works. For 0.019f one
  // digit prints 0.02, which reads back as another number; two digits print 0.019, which reads
  // back as itself, so the result is 2.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(v));
    // Both routes are needed because reading a double and then narrowing it rounds twice, and can
    // end on the neighbour of the single that strtof finds directly. A decimal counts only if it
    // gives v either way.
    if (static_cast<float>(std::strtod(buf, nullptr)) == v && std::strtof(buf, nullptr) == v)
      return p;
  }
  // Seventeen digits identify a double exactly, so a finite v returns from the loop. NaN gets
  // here, since it is not equal to itself.
  return 99;
}

int significant_digits(const std::string& number) {
  // The exponent has digits of its own that must not be counted, so it is cut off first; without
  // one, find_first_of gives npos and substr keeps the whole number.
  std::string mantissa = number.substr(0, number.find_first_of("eE"));
  std::string digits;
  for (char c : mantissa)
    if (c >= '0' && c <= '9') digits += c;
  // Leading zeros only place the point. For 0.019 the digits are 0019, the first other than zero
  // is at index 2, and 4 - 2 gives 2. Trailing zeros do count: 100 has three. A number of zeros
  // only gives 0.
  auto first = digits.find_first_not_of('0');
  return first == std::string::npos ? 0 : static_cast<int>(digits.size() - first);
}

TEST(RecordFileSingles, EverySingleReadsBackBothWaysFromItsShortestDecimal) {
  // A fixed seed makes a run draw the same values again, so that a failure can be repeated.
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::uint32_t> any_bits;
  std::uniform_int_distribution<int> cents(-100000000, 100000000);
  int checked = 0;
  for (int round = 0; round < 200; ++round) {
    Record r;
    for (int i = 0; i < 121; ++i) {
      float v;
      // Odd slots get any bit pattern, which reaches subnormals and extreme exponents; even slots
      // get amounts of the everyday kind.
      if (i % 2) {
        do {
          std::uint32_t bits = any_bits(random);
          // The drawn bits become the single unchanged. Patterns for infinities and NaN are drawn
          // again, because a record that holds one is refused on writing.
          std::memcpy(&v, &bits, sizeof v);
        } while (!std::isfinite(v));
      } else {
        // The range of the draw gives amounts from -1000000.00 to 1000000.00.
        v = static_cast<float>(cents(random)) / 100.0f;  // amounts with cents
      }
      r.figures[i] = v;
    }
    const auto written = tokens(record_to_json(r), "figures");
    ASSERT_EQ(written.size(), 121u);
    for (int i = 0; i < 121; ++i) {
      const float v = r.figures[i];
      const std::string& s = written[i];
      ASSERT_EQ(static_cast<float>(std::strtod(s.c_str(), nullptr)), v) << s;
      ASSERT_EQ(std::strtof(s.c_str(), nullptr), v) << s;
      // Whole values below 2^53 are written as plain digits, so their trailing zeros would be
      // counted: 1000000 has seven digits here, while shortest_digits needs one for 1e+06. They
      // must still read back, but their length is not compared.
      bool whole = std::trunc(v) == v && std::fabs(v) < 9007199254740992.0f;
      if (!whole) {
        // At most, not exactly: the writer may find a shorter decimal than printf's rounding at a
        // given precision offers, but a longer one would not be the shortest form.
        ASSERT_LE(significant_digits(s), shortest_digits(v)) << s;
      }
      ++checked;
    }
  }
  // Confirms that the loops compared 24200 values, so the test cannot pass by having looked at
  // nothing.
  EXPECT_EQ(checked, 200 * 121);
}

TEST_F(RecordFile, UnknownKeysAreCarriedInTheirPlaces) {
  const std::string input = R"({
    "before": {"a": [1, {"b": "x"}], "c": null},
    "filing_status": 1,
    "mid": [1, 2.5, "s", null, true, 12345678901234567890, -7, 0.1, 5.0, 1e300],
    "client_title": "Old",
    "after": "tail \u00e9 \u4e2d",
    "nested": {"k": {"j": [], "o": {}}}
  })";
  // Kept as the reference for the carried values, which are compared below with what an
  // independent parser found in the same text.
  const Json in = Json::parse(input);
  Record r = record_from_json(input, "in.json");
  EXPECT_EQ(r.filing_status, 1);
  EXPECT_EQ(r.client_title, "Old");
  // Both fields are changed after the read, so that the text written below shows new values at the
  // places where the file had the old ones, between the keys of other programs.
  r.filing_status = 3;
  r.client_title = "New";

  const std::string text = record_to_json(r);
  const Json out = Json::parse(text);
  std::vector<std::string> keys;
  for (auto& [k, v] : out.items()) keys.push_back(k);
  // The six keys of the input come first in the order of the file, and the fields it lacked follow
  // in the order of the record.
  std::vector<std::string> expected = {"before",       "filing_status", "mid",
                                       "client_title", "after",         "nested"};
  for (const auto& name : field_names)
    if (name != "filing_status" && name != "client_title") expected.push_back(name);
  EXPECT_EQ(keys, expected);
  // This compares values only, and to Json 5 and 5.0 are equal, so a changed spelling would go
  // unnoticed here; the searches in the text below are what catch it.
  for (const char* k : {"before", "mid", "after", "nested"}) EXPECT_EQ(out[k], in[k]) << k;
  EXPECT_EQ(out["filing_status"], 3);
  EXPECT_EQ(out["client_title"], "New");
  // The input had no such table, yet the written file has it in full length, because a missing
  // field keeps its empty value and is written like the others.
  EXPECT_EQ(out["item_amounts"].size(), 121u);
  // Carried values keep their spelling: a floating-point 5.0 does not become an integer.
  EXPECT_NE(
      text.find(
          R"(  "mid": [1, 2.5, "s", null, true, 12345678901234567890, -7, 0.1, 5.0, 1e300],)"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find(R"(  "nested": {"k": {"j": [], "o": {}}})"), std::string::npos);
  // The record is equal to itself read back, and carries what it was read with.
  EXPECT_EQ(record_from_json(text, "out.json"), r);
  // What the record should carry is the input without the two keys that are its own fields.
  Json carried = in;
  carried.erase("filing_status");
  carried.erase("client_title");
  EXPECT_EQ(carried_json(r), carried);
}

// A text the suite carries (a client file's name) is written as the record's own texts
// are: every PC byte round-trips, and the file stays UTF-8. One spelt in the file with a
// character outside the PC character set is no such text.
TEST_F(RecordFile, CarriedTextsAreWrittenAsTheRecordsOwnTexts) {
  std::string every;
  // The counter is an int because a char could not reach 256 and the loop would not end. Byte 0 is
  // left out here; EveryByteOfATextRoundTrips has it in a field.
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  Record r;
  set_carried_text(r, "client_file", every);
  const std::string text = record_to_json(r);
  // The parser throws on bytes that are not UTF-8, so bytes above 127 written through untranslated
  // would fail here.
  EXPECT_NO_THROW(Json::parse(text));
  EXPECT_EQ(carried_text(record_from_json(text, "out.json"), "client_file"), every);
  EXPECT_NE(text.find("\xe2\x95\x90"), std::string::npos);  // byte 205 as "═"
  // The character has no place in the PC set, yet the file is accepted, since the value belongs to
  // another program and is only passed on. In one of the record's own fields the same character
  // makes the file unusable.
  const Record other = record_from_json(R"({"client_file": "KV\u4e2d.JSN", "n": 1})", "in.json");
  EXPECT_EQ(carried_text(other, "client_file"), std::nullopt);
  EXPECT_EQ(carried_text(other, "n"), std::nullopt);
}

// A carried text is looked up in the values as the file spelled them: escapes decoded,
// spaces around the value skipped, anything but a string or a key the record uses not
// a text.
TEST_F(RecordFile, CarriedTextIsFoundInTheFilesOwnSpelling) {
  const Record r = record_from_json(
      "{\"a\" :  \"x\\\"y\\\\z\\u00e9\" , \"b\": [\"c\"], \"c\": \"\", "
      "\"d\": {\"a\": \"inner\"}, \"e\": null, \"filing_status\": 1}",
      "in.json");
  // The key "a" stands both at the top and inside "d", and only the top one may be found. "inner"
  // occurs as a value and not as a key, and "A" differs in case. "c" must give an empty text,
  // which is distinct from there being no text, and filing_status is a field of the record and so
  // not carried.
  struct Case {
    const char* key;
    std::optional<std::string> text;
  } const cases[] = {
      {"a", std::string("x\"y\\z\x82")},  // é is byte 130
      {"b", std::nullopt},
      {"c", std::string()},
      {"d", std::nullopt},
      {"e", std::nullopt},
      {"filing_status", std::nullopt},
      {"inner", std::nullopt},
      {"A", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(carried_text(r, c.key), c.text) << c.key;
}

// Long plain texts of other programs are found by a scan of their own rather than read
// as JSON: they must come out as they went in, and a file that holds them must be
// judged as any other, its faults placed at their bytes in the file's own text.
TEST_F(RecordFile, LongTextsOfOtherProgramsAreCarriedAndCheckedAsAnyValue) {
  const std::string x(300, 'x'), y(5000, 'y'), k(300, 'k');
  // Places long texts as a top-level value, inside a nested list, as a nested key and after an
  // escaped quote, with a field of the record between them, so that passing over a long text must
  // resume at the right byte for that field to be read.
  const std::string good = "{\"blob\": \"" + x + "\", \"filing_status\": 2, \"nested\": {\"" + k +
                           "\": [\"" + y + "\", \"a\\\"" + x + "\"], \"n\": 1}, \"last\": \"" + y +
                           "\"}";
  Record r = record_from_json(good, "in.json");
  EXPECT_EQ(r.filing_status, 2);
  const std::string text = record_to_json(r);
  EXPECT_NE(text.find("\n  \"blob\": \"" + x + "\",\n"), std::string::npos);
  // The comma is there although "last" ended the input: the fields the file did not have are
  // written after it.
  EXPECT_NE(text.find("\n  \"last\": \"" + y + "\",\n"), std::string::npos);
  Json carried = Json::parse(good);
  carried.erase("filing_status");
  EXPECT_EQ(carried_json(r), carried);
  EXPECT_EQ(record_from_json(text, "out.json"), r);
  // A large carried value is saved from where it is kept, in its place in the text.
  const std::string large = "{\"a\": 1, \"big\": \"" + std::string(70000, 'b') +
                            "\", \"filing_status\": 3, \"big2\": [\"" + std::string(70000, 'c') +
                            "\"], \"z\": 2}";
  write_bytes(path, large);
  const Record read = load_record(path);
  save_record(path, read);
  // The file from save_record must match byte for byte the text that record_to_json builds in
  // memory, so the two ways of writing cannot drift apart for large values.
  EXPECT_EQ(read_bytes(path), record_to_json(read));
  EXPECT_EQ(carried_json(load_record(path)), carried_json(read));

  // Each is refused with the message for the whole text: the faults are placed at their
  // bytes in the file's own text, past the long text that was not read.
  const std::string lx(70000, 'x');
  // Positions count from 1. The opening {"blob": " takes 10 bytes, so the 70000 x's fill bytes 11
  // to 70010 and whatever follows them is at 70011: a bad byte there is reported at 70011. In the
  // first case the closing quote is at 70011, the comma at 70012, and the brace where a key should
  // be at 70013.
  const struct {
    std::string text;
    std::string message;  // what follows `record file "in.json": `
  } bad[] = {
      {"{\"blob\": \"" + lx + "\",}", "not JSON (a key expected at byte 70013)"},
      {"{\"blob\": \"" + lx + "\", \"filing_status\": \"1\"}",
       R"(field "filing_status": not a number)"},
      {"{\"blob\": \"" + lx + "\x01" + x + "\"}",
       "not JSON (a control byte or unknown escape in a text at byte 70011)"},
      {"{\"blob\": \"" + lx + "\\q\"}",
       "not JSON (a control byte or unknown escape in a text at byte 70011)"},
      {"{\"blob\": \"" + lx + "\xE9\"}", "not JSON (not UTF-8 at byte 70011)"},
      {"{\"blob\": \"" + lx + "\", \"blob\": \"" + x + "\"}", R"(field "blob": given twice)"},
      {"{\"n\": {\"" + k + "\": 1, \"" + k + "\": 2}, \"z\": \"" + lx + "\"}",
       "field \"n." + k + "\": given twice"},
      {"{\"blob\": \"" + lx + "\"} \"" + x + "\"", "not JSON (more after the value at byte 70014)"},
      {"{\"blob\": [\"" + lx + "\"}", "not JSON (a comma or ] expected at byte 70013)"},
      {"{\"blob\": \"" + lx, "not JSON (a text without its closing quote at byte 70011)"},
      {"{\"blob\": \"" + lx + "\", \"z\": 1e400}", R"(field "z": not a finite number)"},
  };
  for (const auto& b : bad) {
    // Shows the first and last twenty characters, since the whole text would put 70000 x's into
    // the failure output; the cases differ mainly at their ends.
    SCOPED_TRACE(b.text.substr(0, 20) + "..." + b.text.substr(b.text.size() - 20));
    try {
      record_from_json(b.text, "in.json");
      // Reached when no exception was thrown. Without it, a text that was wrongly accepted would
      // pass the test unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const RecordFileError& e) {
      EXPECT_EQ(std::string(e.what()), "record file \"in.json\": " + b.message);
    }
  }
}

TEST_F(RecordFile, EveryByteOfATextRoundTrips) {
  Record r;
  // Includes byte 0, which std::string keeps as an ordinary character, so neither the writing nor
  // the reading may treat it as the end of the text.
  for (int b = 0; b < 256; ++b) r.client_title += static_cast<char>(b);
  r.answers[3] = "\xCD";
  save_record(path, r);
  const std::string text = read_bytes(path);
  EXPECT_EQ(token(text, "spouse_id"), "\"\"");
  // Byte 205 of the PC character set is this box-drawing character, and it is written as the
  // character itself.
  EXPECT_EQ(tokens(text, "answers")[3], "\"═\"");
  EXPECT_NE(text.find("\\u0000"), std::string::npos);
  EXPECT_NE(text.find("\x7F"
                      "Çü"),
            std::string::npos);  // bytes 127 to 129 as they are
  // Characters beyond ASCII stand in the file as UTF-8 and not as escapes, which keeps the texts
  // legible in an editor.
  EXPECT_EQ(text.find("\\u00c7"), std::string::npos);
  Record back = load_record(path);
  // Checked before the content, so that a text cut short at its NUL byte can be told from one
  // whose bytes were translated wrongly.
  EXPECT_EQ(back.client_title.size(), 256u);
  EXPECT_EQ(back.client_title, r.client_title);
  EXPECT_EQ(back.answers[3], "\xCD");
}

std::string table_json(int n, const std::string& fill, int slot = -1, const std::string& odd = "") {
  std::string s = "[";
  // With the default slot of -1 no index matches and every element is the fill. table_json(3, "0",
  // 1, "x") gives [0,x,0], so a case can put one odd value at a chosen index and expect that index
  // in the message.
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + (i == slot ? odd : fill);
  return s + "]";
}

TEST_F(RecordFile, AcceptedValues) {
  struct Case {
    std::string text;
    // Run twice for each case, on the record as read and again after it has been written and read
    // back, so it should look at values and not at spelling.
    std::function<void(const Record&)> check;
  };
  const std::vector<Case> cases = {
      {"{}", [](const Record& r) { EXPECT_EQ(without_carried(r), Record{}); }},
      {R"({"screen_colours": [15, 15.0, -32768, 32767.0]})",
       [](const Record& r) {
         // 15.0 and 32767.0 have a point but are whole, so they are accepted as integers; 1.5 in
         // the same table is refused in the next test.
         EXPECT_EQ(r.screen_colours, (std::array<Integer, 4>{15, 15, -32768, 32767}));
       }},
      {R"({"marginal_rate": 0.019, "filing_status": 3.4028235e38, "nj_started": -1e-45})",
       [](const Record& r) {
         EXPECT_EQ(r.marginal_rate, 0.019f);
         EXPECT_EQ(r.filing_status, FLT_MAX);
         // The decimal is not exact: it is rounded to the nearest single, which is the smallest
         // one with a minus sign.
         EXPECT_EQ(r.nj_started, -std::numeric_limits<float>::denorm_min());
       }},
      {R"({"copy_pass": 100000000000000000000, "federal_medical": 1.7976931348623157e308})",
       [](const Record& r) {
         // The number in the text is beyond the range of 64-bit integers, which ends at
         // 18446744073709551615, so it can only be read as a floating-point value.
         EXPECT_EQ(r.copy_pass, 1e20f);
         EXPECT_EQ(r.federal_medical, DBL_MAX);
       }},
      {R"({"answers": )" + table_json(51, "\"\"", 0, "0") + "}",
       [](const Record& r) { EXPECT_EQ(r.answers[0], ""); }},
      {R"({"answers": )" + table_json(51, "\"N\"", 2, "\"\\u00e9\\u2550\\u0000\"") + "}",
       [](const Record& r) {
         EXPECT_EQ(r.answers[1], "N");
         // The length is given because the text ends in a NUL byte, where a string built from the
         // bare literal would stop. The escapes in the input stand for bytes 130, 205 and 0.
         EXPECT_EQ(r.answers[2], std::string("\x82\xCD\0", 3));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Record r = record_from_json(c.text, "ok.json");
    c.check(r);
    // What was read is written back the same way.
    c.check(record_from_json(record_to_json(r), "again.json"));
  }
  // Slot 0 of the answers is written back as a text.
  Record r = record_from_json(R"({"answers": )" + table_json(51, "\"\"", 0, "0") + "}", "a");
  // The input had the number 0 in this slot; it became an empty text in the record, and nothing of
  // the number returns to the file.
  EXPECT_EQ(tokens(record_to_json(r), "answers")[0], "\"\"");
}

TEST_F(RecordFile, UnusableFilesAreRefusedNamingTheField) {
  // 600 levels are beyond what the reader accepts, while 300 are still read in a later test, so
  // the limit lies somewhere between.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  struct Case {
    std::string text;
    std::string message;  // what follows `record file "<path>": `
  };
  // Positions count from 1: {"filing_status": 1, is 20 bytes long, so the missing key is reported
  // at byte 21. A fault in a value is reported by its path instead, with list positions from 0:
  // extra.list[1][1] is the second element of the inner list, which is itself the second element
  // of list.
  const std::vector<Case> cases = {
      {"", "not JSON (no value at byte 1)"},
      {R"({"filing_status": 1,)", "not JSON (a key expected at byte 21)"},
      {R"({"filing_status": 1} x)", "not JSON (more after the value at byte 22)"},
      {"{\"client_title\": \"\xE9\"}", "not JSON (not UTF-8 at byte 19)"},
      {"{\"client_title\": \"\\udc00\"}", "not JSON (a lone surrogate at byte 19)"},
      {std::string("{\"client_title\": \"\0\"}", 22), "not JSON (a NUL byte at byte 19)"},
      {"[1, 2]", "not a JSON object"},
      {"\"text\"", "not a JSON object"},
      {R"({"filing_status": "1"})", R"(field "filing_status": not a number)"},
      {R"({"nj_started": true})", R"(field "nj_started": not a number)"},
      {R"({"federal_medical": null})", R"(field "federal_medical": not a number)"},
      {R"({"client_title": 5})", R"(field "client_title": not a text)"},
      {R"({"figures": 5})", R"(field "figures": not a table of 121 values)"},
      {R"({"figures": {"1": 2}})", R"(field "figures": not a table of 121 values)"},
      {R"({"figures": )" + table_json(120, "0") + "}",
       R"(field "figures": a table of 120 values, not 121)"},
      {R"({"answers": )" + table_json(52, "\"\"") + "}",
       R"(field "answers": a table of 52 values, not 51)"},
      {R"({"item_amounts": )" + table_json(121, "0", 5, "\"x\"") + "}",
       R"(field "item_amounts[5]": not a number)"},
      {R"({"item_amounts": )" + table_json(121, "0", 7, "1e999") + "}",
       R"(field "item_amounts[7]": not a finite number)"},
      {R"({"federal_medical": -1e999})", R"(field "federal_medical": not a finite number)"},
      {R"({"extra": {"list": [0, [1, 1e400]]}})",
       R"(field "extra.list[1][1]": not a finite number)"},
      {R"({"marginal_rate": 1e39})",
       R"(field "marginal_rate": out of range for a single-precision number)"},
      {R"({"state_summary": )" + table_json(11, "0", 10, "-3.5e38") + "}",
       R"(field "state_summary[10]": out of range for a single-precision number)"},
      {R"({"screen_colours": [1, 2, 3, 40000]})",
       R"(field "screen_colours[3]": out of range for an integer (-32768 to 32767))"},
      {R"({"screen_colours": [-32769, 2, 3, 4]})",
       R"(field "screen_colours[0]": out of range for an integer (-32768 to 32767))"},
      {R"({"screen_colours": [1, 1.5, 3, 4]})", R"(field "screen_colours[1]": not a whole number)"},
      {R"({"screen_colours": [1, 2, 1e300, 4]})",
       R"(field "screen_colours[2]": out of range for an integer (-32768 to 32767))"},
      {R"({"answers": )" + table_json(51, "\"\"", 3, "\"€\"") + "}",
       R"(field "answers[3]": holds a character outside the PC character set)"},
      {R"({"client_title": "Li 中"})",
       R"(field "client_title": holds a character outside the PC character set)"},
      {R"({"answers": )" + table_json(51, "\"\"", 0, "1") + "}",
       R"(field "answers[0]": not a text)"},
      {R"({"answers": )" + table_json(51, "\"\"", 9, "0") + "}",
       R"(field "answers[9]": not a text)"},
      {R"({"extra": )" + deep + "}", "nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    // Goes through a real file, so that the message has to carry the path given to load_record.
    write_bytes(path, c.text);
    try {
      load_record(path);
      ADD_FAILURE() << "accepted";
    } catch (const RecordFileError& e) {
      EXPECT_EQ(std::string(e.what()), "record file \"" + path + "\": " + c.message);
    }
    // A refused file must stay as it was, byte for byte, so that nothing in it is lost by an
    // attempt to read it.
    EXPECT_EQ(read_bytes(path), c.text);
  }
}

TEST_F(RecordFile, AMissingFileIsNamedWithTheSystemsReason) {
  const std::string missing = dir + "/none.json";
  try {
    load_record(missing);
    ADD_FAILURE() << "accepted";
  } catch (const RecordFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "record file \"" + missing + "\": cannot be read: No such file or directory");
  }
  // The failed load must not have created the file either.
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Asked whether one is there, nothing at the path is no record, and no error; a file
  // that is there is read as load_record reads it, faults and all.
  EXPECT_FALSE(load_record_if_there(missing));
  EXPECT_FALSE(load_record_if_there(dir + "/no/none.json"));
  Record r;
  r.client_code = "DEMO01";
  save_record(missing, r);
  EXPECT_EQ(load_record_if_there(missing), r);
  // A folder is something at the path, so it is an error and not the same answer as a missing
  // file.
  EXPECT_THROW(load_record_if_there(dir), RecordFileError);  // a folder
  std::filesystem::remove(missing);
  // A name that would break the line is shown escaped.
  try {
    // The name contains a line feed and a quote. They come out as \x0a and \", which keeps the
    // message on one line and leaves no doubt where the quoted name ends.
    record_from_json("[]", "a\nb\"c");
    ADD_FAILURE() << "accepted";
  } catch (const RecordFileError& e) {
    EXPECT_EQ(std::string(e.what()), R"(record file "a\x0ab\"c": not a JSON object)");
  }
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  // st_mode also holds the file type; the mask leaves the permission bits and the three special
  // bits above them, so the result compares directly with a value such as 0600.
  return st.st_mode & 07777;
}

TEST_F(RecordFile, ANewFileIsForItsOwnerOnly) {
  // With no mask in force, the 0600 found below must come from the save itself. Under a mask of
  // 077, a file created with 0666 would look just as private.
  mode_t old_mask = umask(0);
  save_record(path, filled());
  umask(old_mask);
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(entries(dir), std::set<std::string>{"KVSRETRN.JSON"});
  EXPECT_EQ(without_carried(load_record(path)), filled());
}

TEST_F(RecordFile, AnExistingFileKeepsItsModeAndIsReplacedWhole) {
  // The old content is much longer than the new text, so a save that wrote over it without
  // replacing it would leave spaces and braces behind the record.
  write_bytes(path, std::string(100000, ' ') + "{}");
  // Different from the 0600 that a new file gets, so the check below can tell a mode that was kept
  // from one that was set anew.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  save_record(path, filled());
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(entries(dir), std::set<std::string>{"KVSRETRN.JSON"});
  EXPECT_EQ(read_bytes(path), record_to_json(filled()));
}

TEST_F(RecordFile, ARelativePathIsWrittenInTheCurrentDirectory) {
  auto here = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is put back right after the save;
  // later tests rely on it, and TearDown is about to remove this folder.
  std::filesystem::current_path(dir);
  save_record("REL.JSON", filled());
  std::filesystem::current_path(here);
  EXPECT_EQ(entries(dir), std::set<std::string>{"REL.JSON"});
}

// Runs f and turns the Failure it throws into its code; 0 means that it returned normally, so a
// save that unexpectedly succeeds shows up as a wrong code. Other exceptions pass through to the
// test.
int failure_code(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.code;
  }
  return 0;
}

TEST_F(RecordFile, AFailedSaveLeavesEverythingAsItWas) {
  // A directory that does not exist: nothing is created.
  EXPECT_EQ(failure_code([&] { save_record(dir + "/no/such/KVSRETRN.JSON", filled()); }),
            code::path_not_found);
  // The missing folders on the way to the target must not have been created.
  EXPECT_TRUE(entries(dir).empty());

  // The target is a directory: the rename fails after the temporary file was written.
  std::filesystem::create_directory(path);
  // A plain file cannot be renamed over a folder, and the system says so with EISDIR. The expected
  // code is worked out from that errno, so the test does not repeat the mapping.
  EXPECT_EQ(failure_code([&] { save_record(path, filled()); }),
            failure_code_for_errno(EISDIR, FileOperation::write));
  // The folder that stood in the way is the sole entry, so the temporary file was cleaned up after
  // the failed rename.
  EXPECT_EQ(entries(dir), std::set<std::string>{"KVSRETRN.JSON"});
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // Clears the name so that an ordinary file can be written there for the next part.
  std::filesystem::remove(path);

  // A value that overflowed is refused before the file is touched.
  write_bytes(path, "{\"old\": 1}");
  Record r = filled();
  r.item_amounts[30] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(failure_code([&] { save_record(path, r); }), code::overflow);
  // Starts again from a good record, so that the NaN alone causes the second refusal and not the
  // infinity left in item_amounts. Both kinds count as overflow.
  r = filled();
  r.figures[30] = std::nanf("");
  EXPECT_EQ(failure_code([&] { save_record(path, r); }), code::overflow);
  EXPECT_EQ(read_bytes(path), "{\"old\": 1}");
  EXPECT_EQ(entries(dir), std::set<std::string>{"KVSRETRN.JSON"});
}

TEST_F(RecordFile, AReadOnlyDirectoryIsPermissionDenied) {
  write_bytes(path, "{\"old\": 1}");
  // As an ordinary user, so that the permissions bind even when the tests run as root.
  const int code = as_ordinary_user(dir, [&] {
    // 0500 allows listing and entering the folder but not creating or renaming in it, which is
    // what replacing the file needs. 200 marks a failed chmod apart from the code of the save.
    if (chmod(dir.c_str(), 0500) != 0) return 200;
    return failure_code([&] { save_record(path, filled()); });
  });
  // The local variable does not hide the scope of the same name: a name before :: is looked up
  // among namespaces and types only.
  EXPECT_EQ(code, code::permission_denied);
  EXPECT_EQ(read_bytes(path), "{\"old\": 1}");
  EXPECT_EQ(entries(dir), std::set<std::string>{"KVSRETRN.JSON"});
}

// Only a regular file is read, and never one that could hang the program or exhaust
// its memory: each is refused with a line naming it.
TEST_F(RecordFile, OnlyARegularFileOfAFewMegabytesIsRead) {
  ASSERT_EQ(mkfifo((dir + "/FIFO").c_str(), 0600), 0);  // no writer: opening must not wait
  std::filesystem::create_directory(dir + "/DIR");
  const struct {
    std::string path;
    std::string message;
  } refused[] = {
      {dir + "/FIFO", "is not a regular file"},
      {dir + "/DIR", "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {dir + "/BIG", "is larger than 8 MiB"},
  };
  // 8 << 20 is 8388608, so the two braces take the file two bytes past the limit. The spaces are
  // valid JSON, which leaves the size as the reason for the refusal.
  write_bytes(dir + "/BIG", std::string(8 << 20, ' ') + "{}");
  for (const auto& r : refused) {
    try {
      load_record(r.path);
      ADD_FAILURE() << "accepted " << r.path;
    } catch (const RecordFileError& e) {
      EXPECT_EQ(std::string(e.what()), "record file \"" + r.path + "\": " + r.message);
    }
  }
  // At the limit it is read.
  write_bytes(dir + "/BIG", std::string((8 << 20) - 2, ' ') + "{}");
  EXPECT_EQ(without_carried(load_record(dir + "/BIG")), without_carried(Record()));
}

// A record with two values for one field cannot be trusted, wherever the key is.
TEST_F(RecordFile, AKeyGivenTwiceMakesTheFileUnusable) {
  // The third case shows the path of a deep duplicate: carried.b[0].x is the key x in the first
  // element of the list b inside carried.
  const struct {
    std::string json;
    std::string field;
  } cases[] = {
      {R"({"client_code": "A", "client_code": "B"})", "client_code"},
      {R"({"extra": 1, "filing_status": 2, "extra": 1})", "extra"},
      {R"({"carried": {"a": 1, "b": [{"x": 1, "x": 1}]}})", "carried.b[0].x"},
  };
  for (const auto& c : cases) {
    try {
      record_from_json(c.json, "R");
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const RecordFileError& e) {
      EXPECT_EQ(std::string(e.what()), "record file \"R\": field \"" + c.field + "\": given twice");
    }
  }
  // The same key in different objects is no duplicate.
  EXPECT_NO_THROW(record_from_json(R"({"a": {"k": 1}, "b": {"k": 1}, "k": 0})", "R"));
}

// Text that is not strict UTF-8 is refused: an overlong form never becomes "/..".
TEST_F(RecordFile, ATextThatIsNotStrictUtf8IsRefused) {
  // C0 AF is an overlong form of the slash and E0 80 AE one of the full stop. A lenient decoder
  // would turn the three sequences into /.. after any check made on the raw bytes.
  EXPECT_THROW(record_from_json("{\"client_code\": \"\xC0\xAF\xE0\x80\xAE\xE0\x80\xAE\"}", "R"),
               RecordFileError);
}

// The save goes through a link to the file it names; the link stays.
TEST_F(RecordFile, ASaveThroughALinkReplacesTheFileItNames) {
  std::filesystem::create_directory(dir + "/real");
  write_bytes(dir + "/real/R.JSON", "{}");
  // A relative target is resolved from the folder of the link and not from the current directory,
  // so a save that follows the link has to do the same.
  ASSERT_EQ(symlink("real/R.JSON", path.c_str()), 0);
  save_record(path, filled());
  // is_symlink looks at the path itself without following it. Renaming a new file straight onto
  // the path would have put a regular file in place of the link and left real/R.JSON with its old
  // content.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(read_bytes(dir + "/real/R.JSON"), record_to_json(filled()));
  EXPECT_EQ(entries(dir), (std::set<std::string>{"KVSRETRN.JSON", "real"}));
}

// Every text is read, or refused with the message that names its first fault. What is
// read is what the text means as JSON, whatever its spelling: the same JSON as a
// general parser writes it out (escapes undone, numbers respelled, no spaces) reads to
// the same record, and the carried values are what that parser finds.
TEST(RecordFileReading, EveryTextIsReadAsItsJsonOrRefusedWithItsFault) {
  struct Case {
    std::string text;
    std::string refusal;  // what follows `record file "r.json": `; empty when it is read
  };
  Record r = filled();
  // The filing_status here only fixes where that field is written; its 0 is not taken over, and
  // the record keeps the 2 from filled().
  set_carried(r, Json::parse(R"({"suite_id": "A-1", "filing_status": 0,
      "suite_nested": {"a": [1, -2, 3.5e-3, true, false, null, {}, []], "b": {"c": ""}}})"));
  const std::string written = record_to_json(r);
  const Json parsed = Json::parse(written);
  // A record with one value given; `rest` after it.
  auto with = [](const std::string& key, const std::string& value,
                 const std::string& rest = R"(, "suite_x": [1, "two"])") {
    // The value begins at byte 26 plus the length of the key, counted from 1. For client_title,
    // with 12 letters, that is byte 38, so a fault at its second character is reported at 39; for
    // suite_s it is 33. The default rest puts a carried key after the value, so reading has to
    // continue correctly behind it.
    return "{\"filing_status\": 1, \"" + key + "\": " + value + rest + "}";
  };
  const std::string deep_300 = std::string(300, '[') + std::string(300, ']');
  const std::string deep_600 = std::string(600, '[') + std::string(600, ']');
  // The first byte after the written text, counted from 1, is at its size plus one; this is where
  // something added to it begins.
  const std::string after_written =
      "not JSON (more after the value at byte " + std::to_string(written.size() + 1) + ")";
  const std::string nul_after_written =
      "not JSON (a NUL byte at byte " + std::to_string(written.size() + 1) + ")";
  // 17 digits and 292 zeros make 309 digits, which is 1.7976931348623157e308 written out in full.
  // One more zero makes it ten times as large and no longer finite.
  const std::string largest_double_digits = "17976931348623157" + std::string(292, '0');
  // An unclosed text may be reported later than one expects. For "unended the text runs on to the
  // quote that opens the next key at byte 48 and is closed by it, so the complaint is about byte
  // 49, where a comma or brace should follow.
  const std::vector<Case> cases = {
      {written, ""},
      {parsed.dump(), ""},  // no spaces at all
      {parsed.dump(1, '\t'), ""},
      {" \r\n\t" + written + " \r\n\t", ""},
      {"\xEF\xBB\xBF" + written, ""},
      {written + "x", after_written},
      {written + "{}", after_written},
      {written + std::string("\0x", 2), nul_after_written},
      {written + std::string(1, '\0'), nul_after_written},
      {"", "not JSON (no value at byte 1)"},
      {" ", "not JSON (no value at byte 2)"},
      {"[]", "not a JSON object"},
      {"{}", ""},
      {"{ }", ""},
      {"null", "not a JSON object"},
      {R"({"filing_status": 1,})", "not JSON (a key expected at byte 21)"},
      {R"({"filing_status" 1})", "not JSON (a colon expected at byte 18)"},
      {R"({"filing_status": 1 "nj_started": 1})", "not JSON (a comma or } expected at byte 21)"},
      {R"({"filing_status": 1, "nj_started": 2, "filing_status": 3})",
       R"(field "filing_status": given twice)"},
      {R"({"filing_status": 1 /* note */})", "not JSON (a comma or } expected at byte 21)"},
      {R"({filing_status: 1})", "not JSON (a key expected at byte 2)"},
      // Texts: escapes, every length of UTF-8 sequence, and what is not UTF-8.
      {with("client_title", R"("a\"b\\c\/d\be\ff\ng\rh\ti")"), ""},
      {with("client_title", R"("caf\u00e9")"), ""},
      {with("client_title", "\"caf\xC3\xA9 \xE2\x94\x80\""), ""},
      {with("client_title", "\"\xE2\x82\xAC\""),  // not a PC character
       R"(field "client_title": holds a character outside the PC character set)"},
      {with("client_title", "\"a\tb\""),
       "not JSON (a control byte or unknown escape in a text at byte 40)"},
      {with("client_title", std::string("\"a\0b\"", 5)), "not JSON (a NUL byte at byte 40)"},
      {with("client_title", "\"unended"), "not JSON (a comma or } expected at byte 49)"},
      {with("client_title", R"("a\x")"),
       "not JSON (a control byte or unknown escape in a text at byte 40)"},
      {with("client_title", "1"), R"(field "client_title": not a text)"},
      {with("suite_s", "\"\xF0\x9F\x98\x80 \xC3\xA9 \xEF\xBF\xBF \xF4\x8F\xBF\xBF\""), ""},
      {with("suite_s", "\"\xC0\x80\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_s", "\"\xC1\xBF\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_s", "\"\xE0\x9F\xBF\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_s", "\"\xED\xA0\x80\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_s", "\"\xF0\x8F\xBF\xBF\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_s", "\"\xF4\x90\x80\x80\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_s", "\"\xF5\x80\x80\x80\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_s", "\"\xE2\x82\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_s", "\"\x80\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_s", "\"\xFF\""), "not JSON (not UTF-8 at byte 34)"},
      {with("suite_\xC3", "1"), "not JSON (not UTF-8 at byte 29)"},  // in a key
      {with("suite_v", "{\"\xED\xB0\x80\": 1}"), "not JSON (not UTF-8 at byte 35)"},
      {with("suite_s", R"("\ud83d\ude00")"), ""},
      {with("suite_s", R"("\ud83d")"), "not JSON (a lone surrogate at byte 34)"},
      // A low surrogate alone, in a carried value or key and in a field.
      {with("suite_s", R"("\udc00")"), "not JSON (a lone surrogate at byte 34)"},
      {with("suite_s", R"("\ud83d\ude00 \uDFFF")"), "not JSON (a lone surrogate at byte 47)"},
      {with("suite_v", R"([{"k\udc01": 1}])"), "not JSON (a lone surrogate at byte 37)"},
      {with("client_title", R"("\udc00")"), "not JSON (a lone surrogate at byte 39)"},
      {with("suite_s", "\"" + std::string(70000, 'p') + "\\udc00\""),
       "not JSON (a lone surrogate at byte 70034)"},
      {with("suite_s", "\"" + std::string(1000, 'p') + "\""), ""},
      {with("suite_s", "\"" + std::string(1000, 'p') + "\xC3\xA9\""), ""},
      // Long texts, which are first read with their long strings emptied.
      {with("suite_s", "\"" + std::string(70000, 'p') + "\""), ""},
      {with("suite_s", "[\"" + std::string(70000, 'p') + "\", \"" + std::string(300, 'q') + "\"]"),
       ""},
      {with("suite_s", "\"" + std::string(70000, 'p') + "\xC3\xA9\""), ""},
      {with("suite_s", "\"" + std::string(70000, 'p') + "\xC0\x80\""),
       "not JSON (not UTF-8 at byte 70034)"},
      {with("suite_s", "\"" + std::string(70000, 'p') + "\"", ", \"taxpayer_age\": 1e400"),
       R"(field "taxpayer_age": not a finite number)"},
      {with("suite_s", "\"" + std::string(70000, 'p') + "\"", ", \"suite_t\": [1, 2"),
       "not JSON (a comma or ] expected at byte 70053)"},
      {with("client_title", "\"" + std::string(70000, 'p') + "\""), ""},
      {with("first\\u005fname", R"("Bob")"), ""},
      // Numbers, in every kind of field and carried.
      {with("taxpayer_age", "-0"), ""},
      {with("taxpayer_age", "-0.0"), ""},
      {with("taxpayer_age", "1E2"), ""},
      {with("taxpayer_age", "1e+2"), ""},
      {with("taxpayer_age", "125e-2"), ""},
      {with("taxpayer_age", "3.4028235e38"), ""},
      {with("taxpayer_age", "3.5e38"),
       R"(field "taxpayer_age": out of range for a single-precision number)"},
      {with("taxpayer_age", "1e-46"), ""},
      {with("taxpayer_age", "1e400"), R"(field "taxpayer_age": not a finite number)"},
      {with("taxpayer_age", "-1e400"), R"(field "taxpayer_age": not a finite number)"},
      {with("taxpayer_age", "01"), "not JSON (a comma or } expected at byte 39)"},
      {with("taxpayer_age", "1."), "not JSON (a number without digits after its point at byte 40)"},
      {with("taxpayer_age", ".5"), "not JSON (syntax error at byte 38)"},
      {with("taxpayer_age", "-"), "not JSON (syntax error at byte 39)"},
      {with("taxpayer_age", "+1"), "not JSON (syntax error at byte 38)"},
      {with("taxpayer_age", "1e"), "not JSON (a number without digits in its exponent at byte 40)"},
      {with("taxpayer_age", "1e+"),
       "not JSON (a number without digits in its exponent at byte 41)"},
      {with("taxpayer_age", "1.5.2"), "not JSON (a comma or } expected at byte 41)"},
      {with("taxpayer_age", "0x10"), "not JSON (a comma or } expected at byte 39)"},
      {with("taxpayer_age", "\"5\""), R"(field "taxpayer_age": not a number)"},
      {with("federal_medical", "4.9e-324"), ""},
      {with("federal_medical", "2.4e-324"), ""},
      {with("federal_medical", "1e-400"), ""},
      {with("federal_medical", "1.7976931348623157e308"), ""},
      {with("federal_medical", "1.7976931348623159e308"),
       R"(field "federal_medical": not a finite number)"},
      {with("federal_medical", "18446744073709551615"), ""},
      {with("federal_medical", "18446744073709551616"), ""},
      {with("federal_medical", "-9223372036854775808"), ""},
      {with("federal_medical", "-9223372036854775809"), ""},
      {with("federal_medical", "123456789012345678901234567890"), ""},
      {with("screen_colours", "[32767, -32768, 0, -0]"), ""},
      {with("screen_colours", "[32768, 0, 0, 0]"),
       R"(field "screen_colours[0]": out of range for an integer (-32768 to 32767))"},
      {with("screen_colours", "[-32769, 0, 0, 0]"),
       R"(field "screen_colours[0]": out of range for an integer (-32768 to 32767))"},
      {with("screen_colours", "[1.0, 2e0, 300e-2, 0]"), ""},
      {with("screen_colours", "[1.5, 0, 0, 0]"),
       R"(field "screen_colours[0]": not a whole number)"},
      {with("screen_colours", "[18446744073709551615, 0, 0, 0]"),
       R"(field "screen_colours[0]": out of range for an integer (-32768 to 32767))"},
      {with("screen_colours", "[0, 0, 0]"),
       R"(field "screen_colours": a table of 3 values, not 4)"},
      {with("screen_colours", "[0, 0, 0, 0, 0]"),
       R"(field "screen_colours": a table of 5 values, not 4)"},
      {with("screen_colours", "[0, 0, 0, 0,]"), "not JSON (syntax error at byte 52)"},
      {with("screen_colours", "[0, 0, 0 0]"), "not JSON (a comma or ] expected at byte 49)"},
      {with("screen_colours", "7"), R"(field "screen_colours": not a table of 4 values)"},
      // Tables of plain integers, and what stops their quick reading short.
      {with("screen_colours", "[1,\n 2 ,3\t, \r4 ]"), ""},
      {with("screen_colours", "[0,0,0,01]"), "not JSON (a comma or ] expected at byte 48)"},
      {with("screen_colours", "[0, 0, 0, -]"), "not JSON (syntax error at byte 51)"},
      {with("screen_colours", "[0, 0, 0, 1e0]"), ""},
      {with("screen_colours", "[0, -0, 0, 7.0]"), ""},
      {with("screen_colours", "[0, 0, 0, 0"), "not JSON (a comma or ] expected at byte 62)"},
      {with("screen_colours", "[0, 0, 0, 0 "), "not JSON (a comma or ] expected at byte 63)"},
      {with("screen_colours", "[0, 0,, 0]"), "not JSON (syntax error at byte 46)"},
      {with("screen_colours", "[0, 0, 0, \"0\"]"), R"(field "screen_colours[3]": not a number)"},
      {with("screen_colours", "[0, 0, 0, 0] x"), "not JSON (a comma or } expected at byte 53)"},
      {with("screen_colours", "[0, 0, 0, 0, 0, 0]"),
       R"(field "screen_colours": a table of 6 values, not 4)"},
      {with("screen_colours", "[999999999999999999, 0, 0, 0]"),
       R"(field "screen_colours[0]": out of range for an integer (-32768 to 32767))"},
      {with("screen_colours", "[0, 0, -9223372036854775808, 0]"),
       R"(field "screen_colours[2]": out of range for an integer (-32768 to 32767))"},
      {with("screen_colours", "[0, 0, 0, 99999999999999999999]"),
       R"(field "screen_colours[3]": out of range for an integer (-32768 to 32767))"},
      {with("screen_colours", std::string("[0, 0, 0,\0 0]", 13)),
       "not JSON (a NUL byte at byte 49)"},
      {with("form_copies", table_json(100, "0", 99, "123456789012345678")), ""},
      {with("form_copies", table_json(100, "0", 99, "-1234567890123456789")), ""},
      {with("form_copies", table_json(100, "0", 50, "12345678901234567890123")), ""},
      {with("item_amounts", table_json(121, "-0", 3, "1250.75")), ""},
      {with("item_amounts", table_json(121, "0", 120, "1e400")),
       R"(field "item_amounts[120]": not a finite number)"},
      {with("item_amounts", table_json(121, "0", 120, "0e400")), ""},
      {with("answers", table_json(51, "\"Y\"", 0, "0")), ""},
      {with("answers", table_json(51, "\"Y\"", 0, "0.0")), ""},
      {with("answers", table_json(51, "\"Y\"", 0, "1")), R"(field "answers[0]": not a text)"},
      {with("answers", table_json(51, "\"Y\"", 7, "null")), R"(field "answers[7]": not a text)"},
      {with("suite_n", "-0"), ""},
      {with("suite_n", "1e400"), R"(field "suite_n": not a finite number)"},
      {with("suite_n", "1e-400"), ""},
      // Zero with any exponent, and the largest double in all its digits, are finite.
      {with("suite_n", "[0e400, -0.0E+999, 0E-999]"), ""},
      {with("taxpayer_age", "0e400"), ""},
      {with("federal_medical", largest_double_digits), ""},
      {with("federal_medical", "-" + largest_double_digits), ""},
      {with("suite_n", largest_double_digits + "0"), R"(field "suite_n": not a finite number)"},
      {with("taxpayer_age", "1" + std::string(400, '0') + "e-400"), ""},
      {with("suite_n", "-" + std::string(400, '9') + ".5e-45615"), ""},
      {with("suite_n", "0.0e400.5"), "not JSON (a comma or } expected at byte 40)"},
      {with("suite_n", "[1,2 ,3 , 4.50e1]"), ""},
      // Literals, nesting and keys given twice within carried values.
      {with("suite_v", "true"), ""},
      {with("suite_v", "tru"), "not JSON (syntax error at byte 36)"},
      {with("suite_v", "nulll"), "not JSON (a comma or } expected at byte 37)"},
      {with("suite_v", "False"), "not JSON (syntax error at byte 33)"},
      {with("suite_v", R"({"a": 1, "b": {"a": 2}})"), ""},
      {with("suite_v", R"({"a": 1, "a": 2})"), R"(field "suite_v.a": given twice)"},
      {with("suite_v", R"([{"a": 1}, {"a": 2, "b": [{"c": 1, "c": 2}]}])"),
       R"(field "suite_v[1].b[0].c": given twice)"},
      {with("suite_v", R"({"": 1, "\u0061": 2, "a": 3})"), R"(field "suite_v.a": given twice)"},
      {with("suite_v", deep_300), ""},
      {with("suite_v", deep_600), "nested too deeply"},
      {with("suite_v", "[1, 2"), "not JSON (a comma or ] expected at byte 49)"},
      {with("suite_v", "{\"a\" : 1 , \"b\"\t:\n[ ] }", ""), ""},
      {with("nj_started", "1", ", \"suite_x\": 1, \"suite_x\": 2"),
       R"(field "suite_x": given twice)"},
      {with("nj_started", "{}"), R"(field "nj_started": not a number)"},
      {with("nj_started", "[]"), R"(field "nj_started": not a number)"},
      {with("nj_started", "null"), R"(field "nj_started": not a number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 200));
    Record read;
    // Stays empty when the text is accepted, which is how the checks below tell the two outcomes
    // apart.
    std::string refusal;
    try {
      read = record_from_json(c.text, "r.json");
    } catch (const RecordFileError& e) {
      refusal = e.what();
    }
    if (!c.refusal.empty()) {
      // If the text was accepted after all, refusal is still empty and the comparison fails, so no
      // separate check is needed.
      EXPECT_EQ(refusal, "record file \"r.json\": " + c.refusal);
      continue;
    }
    // Ends the whole test when a good text is refused, because the record would be an empty one
    // and the comparisons below would mean nothing.
    ASSERT_EQ(refusal, "");
    const Json meaning = Json::parse(c.text);
    // dump() writes the same values with other spellings and without spaces, so equal records show
    // that spelling does not influence what is read.
    EXPECT_EQ(record_from_json(meaning.dump(), "dumped.json"), read);
    Json carried = meaning;
    // Erasing a name that is not there does nothing, so the loop can go through the full list of
    // fields whatever the case contains.
    for (const std::string& name : field_names) carried.erase(name);
    EXPECT_EQ(carried_json(read), carried);
    // What is read is written back as it was read.
    EXPECT_EQ(record_from_json(record_to_json(read), "again.json"), read);
  }
  // The record itself comes through whole.
  EXPECT_EQ(record_from_json(written, "r.json"), r);
  // Reads the text as the general parser respelled it, where every field and carried value of the
  // full record has been through a second writer.
  EXPECT_EQ(record_from_json(parsed.dump(), "r.json"), r);
}

TEST(RecordPath, ComesFromTheEnvironmentWhenSet) {
  const char* saved = std::getenv("KVS_RECORD");
  // Copied at once, because the pointer from getenv may no longer be valid after the variable is
  // changed below.
  std::string saved_value = saved ? saved : "";
  unsetenv("KVS_RECORD");
  EXPECT_EQ(record_path(), "KVSRETRN.JSON");
  // An empty value counts as not set, so the default name applies instead of an empty path.
  setenv("KVS_RECORD", "", 1);
  EXPECT_EQ(record_path(), "KVSRETRN.JSON");
  setenv("KVS_RECORD", "/tmp/x/R.JSON", 1);
  EXPECT_EQ(record_path(), "/tmp/x/R.JSON");
  // The pointer serves here only to tell whether the variable was set; the value put back comes
  // from the copy. One that was not set is removed again, since an empty value would not be the
  // same state.
  if (saved)
    setenv("KVS_RECORD", saved_value.c_str(), 1);
  else
    unsetenv("KVS_RECORD");
}

}  // namespace
}  // namespace kvs
