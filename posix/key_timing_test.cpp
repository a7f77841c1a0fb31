// Keys that reach the program in more than one read, as on a slow or remote line (a
// serial line, SSH): the rest of a sequence that comes soon after its ESC belongs to it,
// and only an ESC that nothing follows for a while is the Escape key.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/platform.h"
#include "posix/terminal.h"

namespace kvs {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    ASSERT_GT(n, 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A terminal whose keyboard is a pipe the test writes to; its screen is a pipe that
// nobody reads (the little a terminal writes at its start fits in it).
class Line {
 public:
  Line() {
    if (::pipe(keys_) != 0 || ::pipe(screen_) != 0) ADD_FAILURE() << "no pipes";
    terminal_ = std::make_unique<Terminal>(keys_[0], screen_[1]);
  }
  ~Line() {
    terminal_.reset();
    for (int fd : {keys_[0], keys_[1], screen_[0], screen_[1]}) ::close(fd);
  }
  Keyboard& keyboard() { return terminal_->keyboard(); }
  void type(std::string_view bytes) { write_bytes(keys_[1], bytes); }
  // Bytes typed and not yet read by the program.
  int unread() const {
    int n = 0;
    ::ioctl(keys_[0], FIONREAD, &n);
    return n;
  }

 private:
  int keys_[2] = {-1, -1};
  int screen_[2] = {-1, -1};
  std::unique_ptr<Terminal> terminal_;
};

// The program waits a few tens of milliseconds for the rest of a sequence. The rest
// comes 10 ms after the program has read the first part; when the machine is so busy
// that the two parts come further apart than this, the look proves nothing and is
// made again.
constexpr milliseconds pause{10};
constexpr milliseconds conclusive_within{30};

struct Split {
  const char* first;
  const char* rest;
  int key;
};

// The first key read when `split` arrives in two reads; `conclusive` says whether its
// parts came close enough together to count.
int first_key_of(const Split& split, bool& conclusive) {
  Line line;
  Clock::time_point first_sent{}, rest_sent{};
  std::thread typist([&] {
    first_sent = Clock::now();
    line.type(split.first);
    // Until the program has read the first part, so that the rest comes in a read of
    // its own.
    while (line.unread() > 0 && Clock::now() - first_sent < conclusive_within)
      std::this_thread::sleep_for(milliseconds(1));
    std::this_thread::sleep_for(pause);
    rest_sent = Clock::now();
    line.type(split.rest);
  });
  const int key = line.keyboard().read_key();
  typist.join();
  conclusive = rest_sent - first_sent < conclusive_within;
  return key;
}

TEST(SlowLine, TheRestOfASequenceSoonAfterItsEscBelongsToIt) {
  const Split splits[] = {
      {"\x1b", "[A", key_up},    // the ESC alone in the first read
      {"\x1b[", "A", key_up},    // ESC [ then the final byte
      {"\x1bO", "P", key_f1},    // F1 as most terminals send it
      {"\x1b[1", "1~", key_f1},  // F1 as some others send it
  };
  for (const Split& split : splits) {
    bool conclusive = false;
    int key = -1;
    for (int attempt = 0; attempt < 10 && !conclusive; ++attempt)
      key = first_key_of(split, conclusive);
    if (!conclusive) GTEST_SKIP() << "the machine is too busy to send two parts 10 ms apart";
    EXPECT_EQ(key, split.key) << "split after " << std::string_view(split.first).size()
                              << " bytes of " << split.first + 1 << split.rest;
  }
}

// Nothing more for longer than the wait: the ESC is the Escape key and what follows it
// the keys those bytes are, the later ones as they come.
TEST(SlowLine, AnEscThatNothingFollowsForAWhileIsTheEscapeKey) {
  Line line;
  line.type("\x1b[");
  const auto start = Clock::now();
  EXPECT_EQ(line.keyboard().read_key(), key_escape);
  EXPECT_GE(Clock::now() - start, pause);  // it did wait for the rest
  EXPECT_EQ(line.keyboard().read_key(), '[');
  line.type("A");
  EXPECT_EQ(line.keyboard().read_key(), 'A');
}

// A print run looks for F1 between its steps without waiting: the first part of an F1
// that has come is kept for the next look, never taken as Escape.
TEST(SlowLine, AnF1InTwoPartsStopsAPrintRun) {
  Line line;
  line.type("\x1bO");
  EXPECT_FALSE(line.keyboard().f1_pressed());
  line.type("P");
  EXPECT_TRUE(line.keyboard().f1_pressed());
  line.type("x");
  EXPECT_EQ(line.keyboard().read_key(), 'x');  // nothing else was left behind
}

}  // namespace
}  // namespace kvs
