// Messages for standard error: text from data or from outside (a client code, a file
// name, a path) made safe to print, so that it can neither break the line nor send a
// control sequence to the terminal.
#pragma once

#include <string>
#include <string_view>

namespace kvs {

// PC bytes (a record's text, a name built from it) as printable UTF-8: the control
// bytes 0 to 31 and 127 as \xNN (lower-case hex), a backslash doubled, bytes 128 to
// 255 as their PC characters, every other byte as it is.
std::string printable(std::string_view pc_bytes);

// Text that is meant to be UTF-8 already (a path from the environment, a key of the
// record file) as printable UTF-8: its characters kept, but the control characters
// (0 to 31, 127 and the C1 controls U+0080 to U+009F) and every byte that is not part
// of a valid character as \xNN, a backslash doubled.
std::string printable_utf8(std::string_view text);

// printable_utf8 in double quotes, a double quote inside escaped as \" (a name in a
// one-line message).
std::string quoted_utf8(std::string_view text);

}  // namespace kvs
