#include "platform/failure.h"

#include <cerrno>
#include <new>
#include <stdexcept>

namespace kvs {
namespace {
int place_now = 0;

// The innermost Place left while an exception unwound the stack, until attempt takes it.
// A Place entered or left normally clears it: that exception was caught somewhere else.
// (An exception caught inside a routine and followed, with no step entered or left in
// between, by another one that is not a Failure lends its note to that one; the place
// is then that of the earlier exception.)
bool unwound_noted = false;
int unwound_place = 0;

// The place where the exception being caught was raised, and the note cleared.
int take_unwound_place() {
  const int place = unwound_noted ? unwound_place : place_now;
  unwound_noted = false;
  return place;
}

}  // namespace

Place::Place(int number)
    : number_(number), saved_(place_now), unwinding_at_entry_(std::uncaught_exceptions()) {
  unwound_noted = false;  // running on: a note left here belongs to an exception caught
  place_now = number;
}
Place::~Place() {
  if (std::uncaught_exceptions() > unwinding_at_entry_) {
    if (!unwound_noted) {
      unwound_noted = true;
      unwound_place = number_;
    }
  } else {
    unwound_noted = false;
  }
  place_now = saved_;
}
int current_place() { return place_now; }

Failure::Failure(int error_code) : Failure(error_code, place_now) {}
Failure::Failure(int error_code, int place_number)
    : code(error_code),
      place(place_number),
      text_("error " + std::to_string(error_code) + " at place " + std::to_string(place_number)) {}
const char* Failure::what() const noexcept { return text_.c_str(); }

std::string_view cause_of(int error_code) {
  switch (error_code) {
    case 3: return "no routine to abandon";
    case code::illegal_function_call: return "an illegal call";
    case code::overflow: return "a number too large";
    case code::out_of_memory: return "out of memory";
    case code::type_mismatch: return "a type mismatch";
    case code::out_of_paper: return "out of paper";
    case code::internal_error: return "an internal error";
    case code::bad_file_number: return "a file was closed";
    case code::file_not_found: return "the file is not there";
    case code::bad_file_mode: return "a bad file mode";
    case code::device_io: return "a device failed";
    case code::disk_full: return "the disk is full";
    case code::input_past_end: return "no more input";
    case code::bad_record_number: return "no such firm record";
    case code::bad_file_name: return "a bad file name";
    case code::too_many_files: return "too many files open";
    case code::permission_denied: return "not allowed";
    case code::disk_not_ready: return "the disk is not ready";
    case code::media_error: return "a media error";
    case code::path_file_access: return "the file is unusable";
    case code::path_not_found: return "no such folder";
    default: return "";
  }
}

std::string error_text(int error_code) {
  std::string text = "error " + std::to_string(error_code);
  const std::string_view cause = cause_of(error_code);
  if (!cause.empty()) text += ": " + std::string(cause);
  return text;
}

int failure_code_for_errno(int err, FileOperation operation) {
  switch (err) {
    case ENOENT:
      return operation == FileOperation::open_existing ? code::file_not_found
                                                       : code::path_not_found;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return code::disk_full;
    case EACCES:
    case EPERM:
    case EROFS: return code::permission_denied;
    case EMFILE:
    case ENFILE: return code::too_many_files;
    case ENOTDIR: return code::path_not_found;
    case ENAMETOOLONG: return code::bad_file_name;
    case EIO: return code::device_io;
    default: return code::path_file_access;
  }
}

namespace {

// The failure that the exception being handled counts as (called inside a catch block
// for std::exception; a Failure derives from it).
Failure caught_failure() {
  try {
    throw;
  } catch (const Failure& raised) {
    unwound_noted = false;
    return raised;
  } catch (const std::bad_alloc&) {
    return Failure(code::out_of_memory, take_unwound_place());
  } catch (const std::exception&) {
    Failure failure(code::internal_error, take_unwound_place());
    failure.internal = true;
    return failure;
  }
}

}  // namespace

void attempt(const Handler& handler, const std::function<void()>& routine) {
  constexpr int most_failed_recoveries = 8;
  for (;;) {
    // The failure to hand to the handler, from the routine first, then from the
    // handler's own recovery.
    Failure failure(0, 0);
    try {
      routine();
      return;
    } catch (const std::exception&) {
      failure = caught_failure();
    }

    Recovery recovery = Recovery::abandon;
    for (int failed_recoveries = 0;; ++failed_recoveries) {
      if (failed_recoveries > most_failed_recoveries) throw failure;
      try {
        recovery = handler(failure);
        break;
      } catch (const std::exception&) {
        failure = caught_failure();
      }
    }
    if (failure.internal) throw failure;
    if (recovery == Recovery::abandon) return;
  }
}

}  // namespace kvs
