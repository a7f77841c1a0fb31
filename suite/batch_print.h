// A batch print: clients marked in the client list, each printed in turn with its own
// settings (its flagged forms, printer type, page order, collation) by the print
// control and the print program, to the printer or to one PDF file per client. What the
// batch has still to do and what it did travels in the record from program to program
// ("suite_batch"), so that it goes on through every exec of the road.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/record.h"

namespace kvs::suite {

struct BatchPrint {
  bool to_pdf = false;
  std::string pdf_folder;         // where the PDF files go (one a client, KV<code>.pdf)
  std::string folder = ".";       // the client folder
  std::string home;               // the client file on hand before the batch ("" none)
  std::vector<std::string> todo;  // the client files still to print, in order
  std::string now;                // the client file being printed
  std::vector<std::string> done;  // one line a client: its file, a tab, what happened
};

std::optional<BatchPrint> batch_of(const Record& record);
void set_batch(Record& record, const std::optional<BatchPrint>& batch);

}  // namespace kvs::suite
