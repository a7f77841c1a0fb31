// Decoding the bytes a terminal sends into key codes.
#include "posix/key_decoder.h"

#include "text/cp437.h"
#include "platform/platform.h"

namespace kvs {
namespace {

// What the bytes at the front of the buffer make: a key and the bytes it takes.
// `used` 0: the bytes may still become a longer key, wait for more.
struct Step {
  int key;
  std::size_t used;
};
constexpr int no_pc_byte = -2;  // a character the PC character set does not hold
constexpr Step wait_for_more{-1, 0};

// A control sequence that has not ended after this many bytes is not one.
constexpr std::size_t longest_sequence = 32;

Step utf8_step(std::string_view bytes, bool settled) {
  const Step as_pc_byte{static_cast<unsigned char>(bytes[0]), 1};
  // The one strict decoder the record file and file names use too.
  const cp437::Utf8Step step = cp437::decode_utf8(bytes);
  if (step.status == cp437::Utf8Step::invalid) return as_pc_byte;
  if (step.status == cp437::Utf8Step::incomplete) return settled ? as_pc_byte : wait_for_more;
  const auto byte = cp437::from_glyph(step.ch);
  return byte ? Step{*byte, step.length} : Step{no_pc_byte, step.length};
}

bool parameter_byte(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool intermediate_byte(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool final_byte(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The numbers of a parameter text such as "1;5"; false when it holds anything else
// (a private marker such as "?", a sub-parameter).
bool numbers_of(std::string_view text, int& first, int& second, int& count) {
  first = second = -1;
  count = 0;
  int* target = &first;
  for (char c : text) {
    if (c == ';') {
      if (++count > 1) return false;
      target = &second;
    } else if (c >= '0' && c <= '9') {
      *target = (*target < 0 ? 0 : *target) * 10 + (c - '0');
      if (*target > 9999) return false;
    } else {
      return false;
    }
  }
  ++count;
  return true;
}

// The key that a sequence's final letter names, the same after ESC [ and ESC O: the
// cursor keys, Home, End and F1 to F4.
int letter_key(char final) {
  switch (final) {
    case 'A': return key_up;
    case 'B': return key_down;
    case 'C': return key_right;
    case 'D': return key_left;
    case 'H': return key_home;
    case 'F': return key_end;
    case 'P': return key_f1;
    case 'Q': return key_f2;
    case 'R': return key_f3;
    case 'S': return key_f4;
    default: return key_other;
  }
}

// The key of a complete control sequence ESC [ parameters intermediates final.
int csi_key(std::string_view parameters, std::string_view intermediates, char final) {
  int first, second, count;
  if (!intermediates.empty() || !numbers_of(parameters, first, second, count)) return key_other;
  // A key with Shift, Alt or Ctrl (a modifier other than 1) is another key.
  if (count == 2 && second != 1 && second != -1) return key_other;
  if (final == '~') {
    switch (first) {
      case 1:
      case 7: return key_home;
      case 2: return key_insert;
      case 3: return key_delete;
      case 4:
      case 8: return key_end;
      case 5: return key_page_up;
      case 6: return key_page_down;
      case 11: return key_f1;
      case 12: return key_f2;
      case 13: return key_f3;
      case 14: return key_f4;
      case 15: return key_f5;
      case 17: return key_f6;
      case 18: return key_f7;
      case 19: return key_f8;
      case 20: return key_f9;
      case 21: return key_f10;
      case 23: return key_f11;
      case 24: return key_f12;
      default: return key_other;
    }
  }
  if (first > 1) return key_other;
  if (final == 'Z') return key_back_tab;
  return letter_key(final);
}

// The key of ESC O parameters final.
int ss3_key(std::string_view parameters, char final) {
  if (!parameters.empty()) return key_other;
  return letter_key(final);
}

// The bytes from an ESC: a special key, the Escape key, or a wait for more.
Step escape_step(std::string_view bytes, bool settled) {
  const Step escape{key_escape, 1};
  const Step unfinished = settled ? escape : wait_for_more;
  if (bytes.size() < 2) return unfinished;
  const char kind = bytes[1];
  if (kind != '[' && kind != 'O') return escape;
  if (kind == '[' && bytes.size() >= 3 && bytes[2] == '[') {
    // The Linux console's function keys: ESC [ [ A to ESC [ [ E are F1 to F5.
    if (bytes.size() < 4) return unfinished;
    const auto c = static_cast<unsigned char>(bytes[3]);
    if (!final_byte(c)) return escape;
    return {c >= 'A' && c <= 'E' ? key_f1 + (c - 'A') : key_other, 4};
  }
  std::size_t i = 2;
  while (i < bytes.size() && parameter_byte(static_cast<unsigned char>(bytes[i]))) ++i;
  const std::size_t parameters_end = i;
  if (kind == '[')
    while (i < bytes.size() && intermediate_byte(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i >= bytes.size()) return i >= longest_sequence ? escape : unfinished;
  const auto c = static_cast<unsigned char>(bytes[i]);
  if (!final_byte(c) || i >= longest_sequence) return escape;  // not a sequence after all
  const std::string_view parameters = bytes.substr(2, parameters_end - 2);
  if (kind == 'O') return {ss3_key(parameters, static_cast<char>(c)), i + 1};
  const std::string_view intermediates = bytes.substr(parameters_end, i - parameters_end);
  return {csi_key(parameters, intermediates, static_cast<char>(c)), i + 1};
}

Step front_step(std::string_view bytes, bool settled) {
  const auto c = static_cast<unsigned char>(bytes[0]);
  switch (c) {
    case '\r':
      if (bytes.size() == 1) return settled ? Step{key_enter, 1} : wait_for_more;
      return {key_enter, bytes[1] == '\n' ? std::size_t{2} : std::size_t{1}};
    case '\n': return {key_enter, 1};
    case 8:
    case 127: return {key_backspace, 1};
    case 27: return escape_step(bytes, settled);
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
