// Turning the bytes a terminal sends into key codes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvs {

// Turns the bytes that arrive from a terminal into keys: Enter (CR, LF, or CR LF),
// Backspace (BS or DEL), UTF-8 decoded to the PC character set (a byte that is not
// part of a valid character is taken as the PC byte itself), and escape sequences.
// Every complete control sequence (ESC [, parameter and intermediate bytes, a final
// byte 0x40 to 0x7E), every ESC O x and the Linux console's ESC [ [ x are one special
// key (platform.h names them); F1 is ESC O P, ESC [ 1 1 ~ or ESC [ [ A. An ESC that no
// sequence follows is the Escape key; an ESC that a sequence may still follow is held
// until more bytes come or the reader settles it (a short wait, as a terminal sends
// a sequence's bytes together).
class KeyDecoder {
 public:
  // Bytes as they arrive.
  void feed(std::string_view bytes);
  // No more bytes will come (or none are waiting now and a partial sequence must be
  // settled): a lone ESC becomes the Escape key, the bytes of an unfinished sequence
  // after it the keys they are.
  void settle();
  // The next complete key, if there is one (-1 when none).
  int next();
  // True when bytes are held that may still become part of a longer key.
  bool pending() const;
  // The first byte held and not yet taken as a key (-1 when none): tells a reader
  // whether an ESC (worth a short wait for the rest of a sequence) or a CR (worth only
  // a look for an LF already there) is waiting.
  int held_byte() const;
  // The bytes held and not yet taken as keys, as they came.
  std::string_view unread() const { return std::string_view(buffer_).substr(start_); }

 private:
  std::string buffer_;
  bool settled_ = false;
  std::size_t start_ = 0;  // bytes of buffer_ before this are taken
};

}  // namespace kvs
