#include "posix/posix_platform.h"

#include <signal.h>

#include <utility>

#include "posix/signals.h"

namespace kvs {

PosixPlatform::PosixPlatform(std::string record_path)
    : programs_(&terminal_, std::move(record_path)),
      printer_(printer_destination()),
      platform_{terminal_.console(), terminal_.keyboard(), files_, programs_, printer_} {
  // A program that prints meets a reader that went away (a spooler, a closed screen
  // pipe) as a failed write, not as its end. Started programs get SIGPIPE back.
  ignore_signal(SIGPIPE);
}

}  // namespace kvs
