// Failures: an error code (the classic BASIC run-time numbering) and the place number
// of the step in which it happened, and the way a routine in progress is abandoned.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace kvs {

namespace code {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int type_mismatch = 13;
inline constexpr int out_of_paper = 27;
inline constexpr int internal_error = 51;
inline constexpr int bad_file_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int device_io = 57;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_record_number = 63;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int media_error = 72;
inline constexpr int path_file_access = 75;
inline constexpr int path_not_found = 76;
}  // namespace code

// The step a program is in. A failure raised while a Place is alive carries its number.
class Place {
 public:
  explicit Place(int number);
  ~Place();
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  int saved_;
};

int current_place();

struct Failure : std::exception {
  // Takes the place number from the step in progress.
  explicit Failure(int error_code);
  Failure(int error_code, int place_number);
  const char* what() const noexcept override;

  int code;
  int place;
  // A programming error (an exception that is not a failure) rather than a failure of
  // the outside world: a handler never abandons or retries it, it reports it.
  bool internal = false;

 private:
  std::string text_;
};

// The failure code of an operating-system error number (ENOSPC is a full disk, ...).
int failure_code_for_errno(int err);

// What a program's error handler decides for a failure it can recover from. A handler
// that cannot recover does not return (it starts another program or ends this one).
enum class Recovery {
  abandon,  // give up the routine in progress; its caller goes on with its next step
  retry,    // run the routine again from its start
};
using Handler = std::function<Recovery(const Failure&)>;

// Runs one routine that may be abandoned: a failure inside it goes to the handler.
void attempt(const Handler& handler, const std::function<void()>& routine);

}  // namespace kvs
