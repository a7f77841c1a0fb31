// The help viewer: pages, hidden blocks and the end marker, a missing file, a file
// without its end; and the module's own help file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entry/entry_test_fixture.h"
#include "record/slots.h"
#include "text/text_file.h"

namespace kvs::entry::testing {
namespace {

using namespace slots;

const std::string heading =
    std::string(24, ' ') + "HELP INFORMATION FOR: KVSHELPF" + std::string(25, ' ');
const std::string more =
    "            Press any key for more help or [ESC] if thru with help             ";
const std::string thru =
    "                            Press any key when thru                            ";

std::string trimmed(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct HelpRun : EntryTest {
  // Opens the help on `text` and runs until the keys are used up or the help is left.
  void show(const std::string& text, std::string_view typed) {
    fake.files.add("KVSHELPF.HEL", text);
    keys.type(typed);
    e.help_file_name = "KVSHELPF";
    call([&] { help_viewer(e); });
  }
};

struct Help : HelpRun, ::testing::Test {};

TEST_F(Help, HeadingAndAFirstPageThatIsEmpty) {
  show("<\r\nsecond page\r\n>END\r\n", "");
  EXPECT_EQ(row(1), trimmed(heading));
  EXPECT_EQ(fake.console.full_line(1).substr(0, 79), heading);
  EXPECT_TRUE(highlighted(1, 1));
  EXPECT_TRUE(highlighted(1, 79));
  EXPECT_EQ(row(2), trimmed(more));
  EXPECT_TRUE(highlighted(2, 79));
  EXPECT_EQ(fake.console.row(), 2);  // no line end after the prompt
  EXPECT_EQ(fake.console.column(), 80);
}

TEST_F(Help, PagesEscapeAndAnyOtherKey) {
  const std::string text =
      "page one\r\nline two\r\n<\r\npage two\r\n<more on the marker\r\nthree\r\n>END\r\n";
  show(text, "\r");  // Enter: the next page
  EXPECT_EQ(row(2), "page two");
  EXPECT_EQ(row(3), trimmed(more));
  EXPECT_EQ(fake.console.clears(), 2);

  HelpRun t;
  t.show(text, "\x1b");  // Escape closes at once
  EXPECT_EQ(t.keys.reads, 1);
  EXPECT_EQ(t.row(2), "page one");
  EXPECT_EQ(t.row(3), "line two");
  EXPECT_EQ(t.row(4), trimmed(more));

  HelpRun u;
  u.keys.press(key_down);  // a special key is "any key", never Escape
  u.show(text, "x");
  EXPECT_EQ(u.row(2), "three");
  EXPECT_EQ(u.row(3), trimmed(thru));
  EXPECT_TRUE(u.highlighted(3, 1));
  EXPECT_EQ(u.fake.console.row(), 4);  // the end prompt has its line end
  EXPECT_EQ(u.keys.reads, 3);
  EXPECT_FALSE(u.fake.programs.started);
}

TEST_F(Help, HiddenBlocksNeverShow) {
  show("shown\r\n>> hidden block starts\r\n<\r\n>END\r\nsecret\r\n>>\r\nafter\r\n>END\r\n", "x");
  EXPECT_EQ(row(2), "shown");
  EXPECT_EQ(row(3), "after");
  EXPECT_EQ(row(4), trimmed(thru));
  EXPECT_EQ(keys.reads, 1);
}

TEST_F(Help, MarkersAreTestedInOrderOnTheLineStart) {
  // "<END" is a page end; ">>END" opens a hidden block; ">END more" ends the help.
  show("<END\r\n>>END\r\nhidden\r\n>>\r\n >END is text\r\n>EN is text\r\n>END more\r\nnever\r\n",
       "xy");
  EXPECT_EQ(row(2), " >END is text");
  EXPECT_EQ(row(3), ">EN is text");
  EXPECT_EQ(row(4), trimmed(thru));
  EXPECT_FALSE(shows("never"));
  EXPECT_FALSE(shows("hidden"));
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST_F(Help, NoPageEndsScrollOnOnePage) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  show(text + ">END\r\n", "x");
  // Each line end below row 25 scrolls the screen, the heading first.
  EXPECT_EQ(row(1), "line 8");
  EXPECT_EQ(row(23), "line 30");
  EXPECT_EQ(row(24), trimmed(thru));
  EXPECT_EQ(row(25), "");
  EXPECT_FALSE(shows("HELP INFORMATION FOR"));
}

TEST_F(Help, ControlBytesOfTheFileShowAsGlyphs) {
  show("a\x1b[2Jb\x07\r\n>END\r\n", "x");
  EXPECT_EQ(fake.console.cell(2, 2).byte, 0x1b);
  EXPECT_EQ(fake.console.bells(), 0);
}

TEST_F(Help, WithoutItsEndTheReportThenTheSave) {
  struct Case {
    std::string text;
    std::string keys;
  };
  const Case cases[] = {{"line\r\n<\r\nlast line\r\n", "xk"},
                        {"line\r\n>> hidden to the end\r\nx\r\n", "k"}};
  for (const Case& c : cases) {
    HelpRun t;
    t.record.answers[answer::county_municipality] = "kept";
    t.show(c.text, c.keys);
    EXPECT_TRUE(t.shows("An unrecoverable error < 62 > on line < "));
    EXPECT_TRUE(t.shows("> has occured in [KVSENTRY]"));
    EXPECT_EQ(t.keys.remaining(), 0u);  // the report's key was read first
    EXPECT_TRUE(t.saved_before_exit());
    EXPECT_EQ(t.fake.programs.handed_over->answers[answer::county_municipality], "kept");
  }
}

TEST_F(Help, MissingFileShowsNothing) {
  fake.console.write("menu");
  e.help_file_name = "KVSHELPF";
  call([&] { help_viewer(e); });
  EXPECT_EQ(row(1), "menu");
  EXPECT_EQ(keys.reads, 0);
  EXPECT_FALSE(fake.programs.started);
}

// The module's own help file: it ends with ">END", every page fits between the heading
// and the prompt (so nothing scrolls), and no line is wider than the screen.
TEST(HelpFile, PagesFitTheScreen) {
  std::ifstream in(KVS_HELP_FILE, std::ios::binary);
  ASSERT_TRUE(in) << KVS_HELP_FILE;
  std::stringstream bytes;
  bytes << in.rdbuf();
  TextFile file(bytes.str());
  int page_lines = 0;
  int pages = 0;
  bool hidden_seen = false;
  bool ended = false;
  while (!file.at_end() && !ended) {
    const std::string line = file.read_line();
    EXPECT_LE(line.size(), 79u) << line;
    for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
    if (line.rfind("<", 0) == 0) {
      EXPECT_LE(page_lines, 23) << "page " << pages + 1;
      ++pages;
      page_lines = 0;
    } else if (line.rfind(">END", 0) == 0) {
      EXPECT_LE(page_lines, 22) << "last page";
      ++pages;
      ended = true;
    } else if (line.rfind(">>", 0) == 0) {
      hidden_seen = true;
      while (!file.read_line().starts_with(">>")) {
      }
    } else {
      ++page_lines;
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(hidden_seen);
  EXPECT_GE(pages, 8);
  EXPECT_NE(bytes.str().find("\r\n"), std::string::npos);  // CR LF line ends
}

// Through the whole file as an operator pages it: every page, then the end prompt.
TEST(HelpFile, PagedToTheEnd) {
  std::ifstream in(KVS_HELP_FILE, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EntryTest t;
  t.fake.files.add("KVSHELPF.HEL", bytes.str());
  t.keys.type(std::string(40, ' '));
  t.e.help_file_name = "KVSHELPF";
  bool returned = false;
  t.call([&] {
    help_viewer(t.e);
    returned = true;
  });
  EXPECT_TRUE(returned);
  EXPECT_TRUE(t.shows("Press any key when thru"));
  EXPECT_FALSE(t.fake.programs.started);
  EXPECT_GT(t.keys.remaining(), 0u);
}

}  // namespace
}  // namespace kvs::entry::testing
