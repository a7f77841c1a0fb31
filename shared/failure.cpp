/*
 * Stamps failures with the step in progress and runs routines under a handler. Place objects set
 * one shared place number, a new Failure copies it, and attempt() lets the handler choose between
 * running the routine again and giving it up.
 */
#include "failure.h"

#include <cerrno>
#include <new>
#include <stdexcept>

namespace kvs {
namespace {
int place_now = 0;
}

// Saving the former number lets places nest: with place 20 inside place 10, leaving the inner
// scope brings back 10.
Place::Place(int number) : saved_(place_now) { place_now = number; }
Place::~Place() { place_now = saved_; }
int current_place() { return place_now; }

Failure::Failure(int error_code) : Failure(error_code, place_now) {}
Failure::Failure(int error_code, int place_number)
    : code(error_code),
      place(place_number),
      text_("error " + std::to_string(error_code) + " at place " + std::to_string(place_number)) {}
const char* Failure::what() const noexcept { return text_.c_str(); }

int failure_code_for_errno(int err) {
  switch (err) {
    case ENOENT: return code::file_not_found;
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

void attempt(const Handler& handler, const std::function<void()>& routine) {
  for (;;) {
    Recovery recovery;
    try {
      routine();
      return;
    } catch (const Failure& failure) {
      recovery = handler(failure);
    } catch (const std::bad_alloc&) {
      // Places inside the routine are already destroyed here, so this Failure carries the number
      // in force around attempt().
      recovery = handler(Failure(code::out_of_memory));
    } catch (const std::exception&) {
      recovery = handler(Failure(code::internal_error));
    }
    if (recovery == Recovery::abandon) return;
  }
}

}  // namespace kvs
