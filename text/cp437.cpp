/*
 * Converts code page 437 bytes to Unicode characters, UTF-8, screen glyphs and ASCII look-alikes,
 * and back. One table holds the characters of the upper half and another the glyphs of the control
 * bytes; the way back searches these same tables, so both directions agree. to_utf8 looks up each
 * byte and encodes its character, while from_utf8 decodes a character and then asks from_unicode
 * for its byte. The glyph encodings are fixed at compile time; the reverse index is built at its
 * first use and only read afterwards.
 */
#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace kvs::cp437 {
namespace {

// Bytes 128 to 255.
constexpr std::array<char32_t, 128> upper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Screen glyphs of the control bytes 0 to 31.
constexpr std::array<char32_t, 32> controls = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t house = 0x2302;  // byte 127

constexpr char32_t unicode_of(unsigned char byte) { return byte < 128 ? byte : upper[byte - 128]; }

// Only the control bytes and 127 differ from unicode_of. Byte 0 gives U+0020, the same as byte 32,
// so a blank cannot be traced back to byte 0.
constexpr char32_t glyph_of(unsigned char byte) {
  if (byte < 32) return controls[byte];
  if (byte == 127) return house;
  return unicode_of(byte);
}

// The UTF-8 encoding of a character.
struct Encoded {
  // Not null-terminated: only the first `size` bytes count.
  char text[4];
  unsigned char size;
  // The view points into this object, which must outlive it.
  std::string_view bytes() const { return {text, size}; }
};
// Expects a character no higher than U+10FFFF. The value's range picks the length: U+2550 is below
// 0x10000, so it takes three bytes, E2 95 90, with 4, 6 and 6 bits of the value in them.
constexpr Encoded utf8_of(char32_t ch) {
  if (ch < 0x80) return {{static_cast<char>(ch)}, 1};
  if (ch < 0x800)
    return {{static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))}, 2};
  if (ch < 0x10000)
    return {{static_cast<char>(0xE0 | (ch >> 12)), static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
             static_cast<char>(0x80 | (ch & 0x3F))},
            3};
  return {{static_cast<char>(0xF0 | (ch >> 18)), static_cast<char>(0x80 | ((ch >> 12) & 0x3F)),
           static_cast<char>(0x80 | ((ch >> 6) & 0x3F)), static_cast<char>(0x80 | (ch & 0x3F))},
          4};
}

// The UTF-8 bytes of each byte's screen glyph, made when the program is compiled.
constexpr std::array<Encoded, 256> glyph_encodings = [] {
  std::array<Encoded, 256> table{};
  // The counter is wider than a byte, since an unsigned char would wrap from 255 to 0 and the loop
  // would not end.
  for (std::size_t b = 0; b < 256; ++b) table[b] = utf8_of(glyph_of(static_cast<unsigned char>(b)));
  return table;
}();

// The ASCII look-alikes of the glyphs of bytes 0 to 31 and 128 to 255 (see to_ascii).
// (Split where two '?' would begin a trigraph.)
constexpr std::string_view ascii_controls =
    " oo*****#o#????*><|!?"
    "?-|^v><+-^v";
constexpr std::string_view ascii_upper =
    "CueaaaaceeeiiiAA"  // 128: accented letters
    "EaAooouuyOUcLYPf"  // 144: letters, currency
    "aiounNao?--?"
    "?!<>"               // 160: letters, signs
    "###|++++++|+++++"   // 176: shades, box verticals and corners
    "++++-++++++++=++"   // 192: box lines (196 single, 205 double) and junctions
    "+++++++++++#####"   // 208: junctions, corners, blocks
    "asGpSsutFOOd?fen"   // 224: Greek letters and signs
    "=+><||/~o..vn2# ";  // 240: mathematical signs, a square, a no-break space
// to_ascii indexes both strings by position, so a character dropped or added in an edit must stop
// the build.
static_assert(ascii_controls.size() == 32 && ascii_upper.size() == 128);

const std::unordered_map<char32_t, unsigned char>& upper_index() {
  static const auto index = [] {
    std::unordered_map<char32_t, unsigned char> m;
    // Entry 2, for example, maps U+00E9 to byte 130.
    for (int i = 0; i < 128; ++i) m.emplace(upper[i], static_cast<unsigned char>(128 + i));
    return m;
  }();
  return index;
}

}  // namespace

char32_t to_unicode(unsigned char byte) { return unicode_of(byte); }

char32_t glyph(unsigned char byte) { return glyph_of(byte); }

// The table lasts as long as the program, so the view does not expire.
std::string_view glyph_utf8(unsigned char byte) { return glyph_encodings[byte].bytes(); }

char to_ascii(unsigned char byte) {
  if (byte < 32) return ascii_controls[byte];
  // Must come before the next test, which would return 127 unchanged, and that is not printable.
  if (byte == 127) return '?';
  if (byte < 128) return static_cast<char>(byte);
  // Byte 205, the double line, reads position 77, a '='.
  return ascii_upper[byte - 128];
}

std::optional<unsigned char> from_unicode(char32_t ch) {
  if (ch < 128) return static_cast<unsigned char>(ch);
  auto it = upper_index().find(ch);
  if (it == upper_index().end()) return std::nullopt;
  return it->second;
}

// from_unicode goes first, so a typed space is byte 32 and a control character such as Escape
// stays itself. The scan of the control glyphs starts at 1 because entry 0 is that same blank.
std::optional<unsigned char> from_glyph(char32_t ch) {
  if (auto b = from_unicode(ch)) return b;
  if (ch == house) return static_cast<unsigned char>(127);
  for (int i = 1; i < 32; ++i)
    if (controls[i] == ch) return static_cast<unsigned char>(i);
  return std::nullopt;
}

// The temporary encoding lives until the end of the statement, by which time its bytes have been
// appended.
void append_utf8(std::string& out, char32_t ch) { out += utf8_of(ch).bytes(); }

std::string to_utf8(std::string_view pc_text) {
  std::string out;
  out.reserve(pc_text.size());
  for (char c : pc_text) append_utf8(out, to_unicode(static_cast<unsigned char>(c)));
  return out;
}

Utf8Step decode_utf8(std::string_view bytes) {
  const Utf8Step bad{Utf8Step::invalid, 0, 1};
  if (bytes.empty()) return {Utf8Step::incomplete, 0, 0};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Utf8Step::valid, lead, 1};
  std::size_t length;
  char32_t ch;
  // The range of the second byte narrows for some leads, which rules out overlong
  // forms, surrogates and characters past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  // Leads 80 to C1 and F5 to FF fall through to `bad`: stray continuations, overlong two-byte
  // forms, and values past the last character.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, ch = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, ch = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return bad;
  }
  for (std::size_t k = 1; k < length; ++k) {
    // Each byte present is checked before the end is reported, so E0 80 is invalid at once, while
    // E2 95 is incomplete with length 2.
    if (k >= bytes.size()) return {Utf8Step::incomplete, 0, k};
    const auto c = static_cast<unsigned char>(bytes[k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return bad;
    // Each continuation byte adds six bits: E2 95 90 goes 0x2, 0x95, 0x2550.
    ch = (ch << 6) | (c & 0x3F);
  }
  return {Utf8Step::valid, ch, length};
}

std::optional<std::string> from_utf8(std::string_view utf8) {
  // ASCII stands for itself: the run of it that most texts are is taken whole.
  std::size_t i = 0;
  while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
  std::string out(utf8.substr(0, i));
  if (i == utf8.size()) return out;
  // Enough for the whole result, as each character takes at least one byte of input and gives
  // exactly one.
  out.reserve(utf8.size());
  while (i < utf8.size()) {
    const Utf8Step step = decode_utf8(utf8.substr(i));
    // The text is complete here, so a character cut off at its end is refused like an invalid one.
    if (step.status != Utf8Step::valid) return std::nullopt;
    auto byte = from_unicode(step.ch);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
    i += step.length;
  }
  return out;
}

}  // namespace kvs::cp437
