// Decoding the bytes a terminal sends into key codes.
#include <cstddef>

#include "cp437.h"
#include "terminal.h"

namespace kvs {
namespace {

constexpr std::string_view f1_sequences[] = {"\x1bOP", "\x1b[11~", "\x1b[[A"};

// What the bytes at the front of the buffer make: a key and the bytes it takes.
// `used` 0: the bytes may still become a longer key, wait for more.
struct Step {
  int key;
  std::size_t used;
};
constexpr int no_pc_byte = -2;  // a character the PC character set does not hold
constexpr Step wait_for_more{-1, 0};

Step utf8_step(std::string_view bytes, bool settled) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const Step as_pc_byte{lead, 1};
  std::size_t length;
  char32_t ch;
  // The range of the second byte narrows for some leads, which rules out overlong
  // forms, surrogates and characters past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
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
    return as_pc_byte;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= bytes.size()) return settled ? as_pc_byte : wait_for_more;
    const auto c = static_cast<unsigned char>(bytes[k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return as_pc_byte;
    ch = (ch << 6) | (c & 0x3F);
  }
  const auto byte = cp437::from_glyph(ch);
  return byte ? Step{*byte, length} : Step{no_pc_byte, length};
}

Step front_step(std::string_view bytes, bool settled) {
  const auto c = static_cast<unsigned char>(bytes[0]);
  switch (c) {
    case '\r':
      if (bytes.size() == 1) return settled ? Step{key_enter, 1} : wait_for_more;
      return {key_enter, bytes[1] == '\n' ? std::size_t{2} : std::size_t{1}};
    case '\n':
      return {key_enter, 1};
    case 8:
    case 127:
      return {key_backspace, 1};
    case 27:
      for (std::string_view sequence : f1_sequences) {
        if (bytes.size() >= sequence.size()) {
          if (bytes.substr(0, sequence.size()) == sequence) return {key_f1, sequence.size()};
        } else if (!settled && sequence.substr(0, bytes.size()) == bytes) {
          return wait_for_more;
        }
      }
      return {key_escape, 1};
    default:
      if (c >= 0x80) return utf8_step(bytes, settled);
      return {c, 1};
  }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_ += bytes;
  if (!bytes.empty()) settled_ = false;
}

void KeyDecoder::settle() { settled_ = true; }

int KeyDecoder::next() {
  while (start_ < buffer_.size()) {
    const Step step = front_step(std::string_view(buffer_).substr(start_), settled_);
    if (step.used == 0) return -1;
    start_ += step.used;
    if (step.key != no_pc_byte) return step.key;
  }
  buffer_.clear();
  start_ = 0;
  return -1;
}

bool KeyDecoder::pending() const {
  if (settled_ || start_ >= buffer_.size()) return false;
  return front_step(std::string_view(buffer_).substr(start_), false).used == 0;
}

int KeyDecoder::held_byte() const {
  if (start_ >= buffer_.size()) return -1;
  return static_cast<unsigned char>(buffer_[start_]);
}

}  // namespace kvs
