// The help viewer: the help text file paged on the screen, with markers at the start of
// lines for a page end ("<"), a hidden block (">>" to ">>") and the end (">END").
#include <string>

#include "entry/field_routines.h"
#include "entry/help_viewer.h"
#include "text/text_file.h"

namespace kvs::entry {
namespace {

// Place numbers of the viewer's steps.
constexpr int help_open_place = 6300;
constexpr int help_heading_place = 6310;
constexpr int help_read_place = 6320;
constexpr int help_line_place = 6330;
constexpr int help_page_end_place = 6340;
constexpr int help_page_key_place = 6341;
constexpr int help_end_place = 6350;
constexpr int help_end_key_place = 6351;
constexpr int help_hidden_place = 6360;

bool begins_with(const std::string& line, std::string_view marker) {
  return line.compare(0, marker.size(), marker) == 0;
}

void heading(Entry& e) {
  Place here(help_heading_place);
  clear_screen(e);
  use_highlight_colours(e);
  std::string name = e.help_file_name.substr(0, 8);
  name.resize(8, ' ');
  e.console().write_line(std::string(24, ' ') + "HELP INFORMATION FOR: " + name +
                         std::string(25, ' '));
  use_normal_colours(e);
}

}  // namespace

void help_viewer(Entry& e) {
  // The help file is optional: without it the menu comes back at once, as after any
  // file that cannot be found, with nothing thrown.
  const std::string name = e.help_file_name + ".HEL";
  if (!e.platform.files.exists(name)) return;
  e.attempt([&] {
    TextFile file("");
    {
      Place here(help_open_place);
      file = TextFile(e.platform.files.read_all(name));
    }
    heading(e);
    for (;;) {
      std::string line;
      {
        // Reading past the end (a file without its ">END") is a failure of its own.
        Place here(help_read_place);
        line = file.read_line();
      }
      if (begins_with(line, "<")) {
        {
          Place here(help_page_end_place);
          use_highlight_colours(e);
          e.console().write(
              "            Press any key for more help or [ESC] if thru with help             ");
          use_normal_colours(e);
        }
        int key;
        {
          Place here(help_page_key_place);
          key = e.keyboard().read_key();
        }
        if (key == key_escape) return;
        heading(e);
      } else if (begins_with(line, ">END")) {
        {
          Place here(help_end_place);
          use_highlight_colours(e);
          e.console().write_line(
              "                            Press any key when thru                            ");
          use_normal_colours(e);
        }
        Place here(help_end_key_place);
        e.keyboard().read_key();
        return;
      } else if (begins_with(line, ">>")) {
        Place here(help_hidden_place);
        while (!begins_with(file.read_line(), ">>")) {
        }
      } else {
        Place here(help_line_place);
        e.console().write_line(line);
      }
    }
  });
}

}  // namespace kvs::entry
