// Holding files: where the pages of a print run wait until the print control that made
// the run reads them back (a preview, or a PDF file written once from every copy pass).
//
// Each holding file is "KVSOUT.prn" alone in a private folder of the temporary folder
// ($TMPDIR when it is an absolute path, else /tmp), made with mkdtemp (mode 0700) and
// named for the process that made it: KVSOUT-<process id>-XXXXXX. A client's road is
// one process through all its execs, so the name tells whether a holding file is this
// road's own: only such a file, in a folder of this user that is no link, is ever read
// back or removed, whatever a note in the environment names. The holding files of a
// road go when the road ends (a program that ends without starting another), and those
// of a road that is gone without that (killed) go with the next new holding file.
#pragma once

#include <optional>
#include <string>

namespace kvs {

// A new, empty holding file of this road (mode 0600), once the holding folders of
// roads that are gone are removed; "" when none can be made.
std::string new_holding_file();

// True when `path` names a holding file of this road.
bool own_holding_file(const std::string& path);

// The bytes of a holding file of this road; nullopt when `path` names none, or it
// cannot be read.
std::optional<std::string> read_holding_file(const std::string& path);

// Removes a holding file of this road with its folder; any other path is left alone.
void remove_holding_file(const std::string& path);

// Removes every holding folder of this road: the road ends. Never fails.
void remove_own_holding_files();

// Removes the holding folders whose road is gone (its process is no longer there).
// Never fails.
void remove_abandoned_holding_files();

// A print run held for the print control: its holding file and the PDF file to write
// from it (empty for a preview).
struct HeldPrint {
  std::string file;
  std::string pdf;
};

// Points the printer of the programs started from now on ($KVS_PRINTER) at the holding
// file, noting beside it the run and the printer before it: KVSOUT_HOLD, KVSOUT_PDF and
// KVSOUT_PRINTER (absent when KVS_PRINTER was unset).
void note_held_print(const HeldPrint& run);

// The run noted by an earlier program of this road, if any: the printer is set back as
// it was and the note taken away. A note whose file is no holding file of this road
// gives no run (its file is never touched).
HeldPrint take_held_print();

}  // namespace kvs
