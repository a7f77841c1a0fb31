// The key decoder with any bytes, arriving in any chunks.
//
// - Chunks without a pause between them (each one's keys taken as it comes, the
//   reader settling only at the end) give the keys of the whole at once: a sequence,
//   a CR LF or a UTF-8 character split across two reads is still one key.
// - With a pause after each chunk (the reader settling, as its short wait runs out),
//   the keys may differ, but every key is a PC byte (0 to 255) or a special key (256
//   to key_other), no more keys come out than bytes went in, and once settled nothing
//   is left held.
// - A text of plain ASCII without ESC or CR gives its bytes back one for one (LF as
//   Enter, DEL as Backspace) however it is split.
//
// Input: one byte n, then n (0 to 7) bytes of chunk lengths; the rest are the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "posix/key_decoder.h"
#include "platform/platform.h"

namespace {

std::vector<std::string_view> split(std::string_view bytes,
                                    const std::vector<std::size_t>& lengths) {
  std::vector<std::string_view> chunks;
  for (std::size_t length : lengths) {
    const std::size_t n = length < bytes.size() ? length : bytes.size();
    chunks.push_back(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  chunks.push_back(bytes);
  return chunks;
}

// Every key the decoder gives now.
void take_keys(kvs::KeyDecoder& decoder, std::vector<int>& keys) {
  for (int key = decoder.next(); key != -1; key = decoder.next()) {
    FUZZ_CHECK(key >= 0 && key <= kvs::key_other);
    keys.push_back(key);
  }
}

// The keys of the chunks, taken after each one; with `pauses`, the decoder is settled
// after each chunk, otherwise only after the last.
std::vector<int> decode(const std::vector<std::string_view>& chunks, bool pauses) {
  kvs::KeyDecoder decoder;
  std::vector<int> keys;
  for (std::string_view chunk : chunks) {
    decoder.feed(chunk);
    if (pauses) decoder.settle();
    take_keys(decoder, keys);
  }
  decoder.settle();
  take_keys(decoder, keys);
  FUZZ_CHECK(!decoder.pending());
  FUZZ_CHECK(decoder.held_byte() == -1);  // nothing lost in the buffer
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvs::fuzz::Input input(data, size);
  std::vector<std::size_t> lengths(input.byte() % 8);
  for (std::size_t& length : lengths) length = input.byte();
  const std::string_view bytes = input.rest();
  const std::vector<std::string_view> chunks = split(bytes, lengths);

  const std::vector<int> whole = decode({bytes}, false);
  FUZZ_CHECK(whole.size() <= bytes.size());
  FUZZ_CHECK(decode(chunks, false) == whole);
  FUZZ_CHECK(decode(chunks, true).size() <= bytes.size());

  // The same bytes made plain: 7-bit, without ESC and CR.
  std::string plain;
  std::vector<int> expected;
  for (unsigned char c : bytes) {
    c &= 0x7F;
    if (c == 27 || c == '\r') continue;
    plain += static_cast<char>(c);
    expected.push_back(c == '\n' ? kvs::key_enter : c == 127 ? kvs::key_backspace : c);
  }
  FUZZ_CHECK(decode(split(plain, lengths), true) == expected);
  return 0;
}
