// The small index of a client folder, kept beside its clients in ".kvsindex": for each
// client file what the client list shows and searches (the code, the names, the
// taxpayer's id number, the form, where the return stands), with the file's stamp. The
// files stay the only truth: an entry whose file has changed since (another stamp) is
// read again from its file, a file with no entry is read, an entry whose file is gone
// is dropped. So a list of the folder reads only what changed since it was last shown.
// The index is written like a client file (atomically, never through a link, only over
// a regular file); an index that cannot be read or written costs only the reading.
#pragma once

#include <string>
#include <vector>

#include "suite/client_list.h"
#include "platform/platform.h"
#include "record/record.h"

namespace kvs::suite {

inline constexpr const char* index_file_name = ".kvsindex";

// What the client list shows of a client, read from its record (the code, names, form,
// where the return stands); the file's own columns (file, saved) are left as they are.
void describe_client(ClientEntry& entry, const Record& client);

// A mark of what the return is computed from: the same as long as nothing the
// computation reads has changed. The results program leaves it in the record
// ("suite_computed") so that the list can tell a return computed since its last change.
std::string return_inputs_mark(const Record& record);
void mark_computed(Record& record);
// Where and when the forms were last printed, as the print control leaves it in the
// record ("suite_printed"): "YYYY-MM-DD HH:MM printer", or "... PDF forms.pdf".
void mark_printed(Record& record, const std::string& when, const std::string& where);

// How many files a listing read, for the benchmark and the tests.
struct IndexUse {
  int files_read = 0;  // client files read because the index had them changed or not at all
  bool index_written = false;
};

// The client files of `directory` as the index and the files give them, in no set
// order; `unsaved` is left false. The index is brought up to date on the way.
std::vector<ClientEntry> indexed_clients(Files& files, const std::string& directory,
                                         IndexUse* use = nullptr);

}  // namespace kvs::suite
