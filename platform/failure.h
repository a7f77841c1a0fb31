// Failures: an error code (the classic BASIC run-time numbering) and the place number
// of the step in which it happened, and the way a routine in progress is abandoned.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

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
// A Place left while an exception unwinds the stack notes its number (only the
// innermost one, the first to be left), so that an exception that is not a Failure can
// still be reported with the place where it was raised.
class Place {
 public:
  explicit Place(int number);
  ~Place();
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  int number_;
  int saved_;
  int unwinding_at_entry_;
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
  // Starting another program failed because the record file could not be written: the
  // record is in no file yet, and the program still holds it.
  bool record_unwritten = false;

 private:
  std::string text_;
};

// What was being done when a system error came: the same error number means different
// things for different steps. ENOENT is a missing file when a data file or a program
// is opened, but a missing folder when a file is being made.
enum class FileOperation {
  open_existing,  // opening a named data file, or starting a named program
  write,          // creating, writing, flushing or putting in place a file being made
};

// The failure code of an operating-system error number for an operation: 53 only for a
// named file or program that is absent (ENOENT when opening one); 76 for a missing
// folder (ENOTDIR, or ENOENT when writing); 70 for EACCES, EPERM and EROFS; 61 for
// ENOSPC and EDQUOT; 67 for EMFILE and ENFILE; 64 for ENAMETOOLONG; 57 for EIO; 75
// for anything else.
int failure_code_for_errno(int err, FileOperation operation = FileOperation::open_existing);

// The cause of a failure code in a few plain words, short enough to stand in a message
// row beside the code ("the disk is full"); "" for a code that has none.
std::string_view cause_of(int error_code);

// An error code as a message shows it: "error 61: the disk is full" ("error N" for a
// code without words). Every message that names a code names it so.
std::string error_text(int error_code);

// What a program's error handler decides for a failure it can recover from. A handler
// that cannot recover does not return (it starts another program or ends this one).
enum class Recovery {
  abandon,  // give up the routine in progress; its caller goes on with its next step
  retry,    // run the routine again from its start
};
using Handler = std::function<Recovery(const Failure&)>;

// Runs one routine that may be abandoned: a failure inside it goes to the handler. The
// rules, the same for every program's handler:
//
// - What counts as a failure. A Failure, and running out of memory (std::bad_alloc,
//   which reaches the handler as failure 7 at the place where it was raised), are
//   failures of the outside world that a routine may be abandoned or retried for.
// - Programming errors. Any other exception derived from std::exception reaches the
//   handler as failure 51 with `internal` set and the place where it was raised (the
//   innermost Place it unwound). A handler tests `failure.internal` FIRST, before any
//   rule on codes or places, and goes to the unrecoverable report and the save before
//   exit (report.h): an "any code: abandon" rule must never swallow it. Should a
//   handler return for an internal failure nevertheless, attempt throws the failure on
//   outward; it is never abandoned or retried.
// - Failures of the recovery itself. A failure raised while the handler carries out
//   its recovery (the key read after a message, say) goes through the handler again,
//   as a failure of the place where it was raised; it is never judged against the
//   place of the routine's failure. The recovery the handler returns for the last
//   failure is what happens to the routine. Should the recovery fail again and again
//   (more than 8 times in a row), the last failure is thrown on outward.
// - Anything else thrown (a ProgramExit, a program that has been started) passes
//   through attempt untouched, from the routine and from the handler alike.
void attempt(const Handler& handler, const std::function<void()>& routine);

}  // namespace kvs
