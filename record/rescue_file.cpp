/*
 * Turns two paths and two error codes into one message string, writing no file itself.
 */
#include "record/rescue_file.h"

#include "platform/failure.h"
#include "text/messages.h"

namespace kvs {

std::string rescue_note(const std::string& record_file, int error, const std::string& rescue_path,
                        int rescue_error) {
  std::string note = "The record file " + printable_utf8(record_file) + " could not be written (" +
                     error_text(error) + ")";
  // The path alone decides the ending: rescue_error is read only when it is empty.
  if (!rescue_path.empty())
    return note + "; the record is saved in " + printable_utf8(rescue_path) + ".";
  return note + ", nor any rescue file (" + error_text(rescue_error) +
         "): the entered data are lost.";
}

}  // namespace kvs
