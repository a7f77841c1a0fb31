// The PC character set (code page 437) and its Unicode characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvs::cp437 {

// The Unicode character of a byte as the record file writes it: bytes 0 to 127 are
// ASCII, 128 to 255 their code page 437 characters.
char32_t to_unicode(unsigned char byte);

// The character a screen shows for a byte: like to_unicode, but the control bytes
// 0 to 31 and 127 give their PC glyphs (1 is a smiling face, 127 a house, 0 a blank).
char32_t glyph(unsigned char byte);
// The UTF-8 bytes of glyph(byte), from a table made once: a screen sends them for
// every box line it draws.
std::string_view glyph_utf8(unsigned char byte);

// The nearest printable ASCII character of a byte's screen glyph, for a terminal that
// shows ASCII only: double box lines are '=', single ones '-', verticals '|', corners
// and junctions '+', shades and blocks '#', accented letters their letter, and a glyph
// with no near likeness '?'. Bytes 32 to 126 are themselves; byte 0 is a blank.
char to_ascii(unsigned char byte);

// The byte whose to_unicode is `ch`, if there is one.
std::optional<unsigned char> from_unicode(char32_t ch);

// The byte whose screen glyph is `ch` (as from_unicode, and also the glyphs of the
// control bytes), for text typed at the keyboard.
std::optional<unsigned char> from_glyph(char32_t ch);

// Appends the UTF-8 encoding of `ch` to `out`.
void append_utf8(std::string& out, char32_t ch);

// One character decoded from the front of UTF-8 bytes. Strict: an overlong form, a
// surrogate, a value past U+10FFFF or a stray continuation byte is invalid, so that no
// byte string has two readings (C0 AF is never "/").
struct Utf8Step {
  enum Status {
    valid,       // `ch` is the character, `length` its bytes
    invalid,     // the bytes at the front are not UTF-8; `length` is 1
    incomplete,  // the bytes end inside a character that could still be valid
  };
  Status status;
  char32_t ch;
  std::size_t length;
};
Utf8Step decode_utf8(std::string_view bytes);

// PC bytes to UTF-8 (record file form) and back. from_utf8 gives nothing when the text
// is not strict UTF-8 (as decode_utf8) or holds a character outside the PC character
// set.
std::string to_utf8(std::string_view pc_text);
std::optional<std::string> from_utf8(std::string_view utf8);

}  // namespace kvs::cp437
