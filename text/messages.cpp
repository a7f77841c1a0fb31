/*
 * Escapes text for one-line messages by copying it piece by piece into a new string. PC bytes are
 * judged singly and converted to UTF-8; text already in UTF-8 is decoded character by character,
 * and the quoted form differs only in its surrounding quotes and in escaping quotes inside.
 */
#include "text/messages.h"

#include "text/cp437.h"

namespace kvs {
namespace {

void append_hex(std::string& out, unsigned char b) {
  static const char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[b >> 4];
  out += hex[b & 15];
}

void append_utf8_escaped(std::string& out, std::string_view text, bool in_quotes) {
  for (std::size_t i = 0; i < text.size();) {
    const auto step = cp437::decode_utf8(text.substr(i));
    if (step.status != cp437::Utf8Step::valid) {
      // Only one byte is consumed here, so decoding resumes at the very next one: a cut-short E2
      // 82 becomes \xe2\x82.
      append_hex(out, static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    const char32_t ch = step.ch;
    if (ch == '\\' || (in_quotes && ch == '"')) {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
      // A C1 control is two bytes in UTF-8; both are shown, so nothing is lost.
      for (std::size_t k = 0; k < step.length; ++k)
        append_hex(out, static_cast<unsigned char>(text[i + k]));
    } else {
      out.append(text, i, step.length);
    }
    i += step.length;
  }
}

}  // namespace

std::string printable(std::string_view pc_bytes) {
  std::string out;
  out.reserve(pc_bytes.size());
  for (char c : pc_bytes) {
    // Where char is signed, bytes from 128 up would be negative and pass for control bytes in the
    // test below.
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b == 0x7F) {
      append_hex(out, b);
    } else {
      cp437::append_utf8(out, cp437::to_unicode(b));
    }
  }
  return out;
}

std::string printable_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_utf8_escaped(out, text, false);
  return out;
}

std::string quoted_utf8(std::string_view text) {
  std::string out = "\"";
  append_utf8_escaped(out, text, true);
  return out + "\"";
}

}  // namespace kvs
