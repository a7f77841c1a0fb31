// The locks a client's road holds from KVSMAIN's start to the end of its last program:
// one on the folder's record file, so that two windows never hand one record file to
// each other's programs, and one on the client, so that no two roads work on one
// client. Each is the kernel's advisory lock (flock) on a small lock file in the hidden
// lock folder (".kvslocks") beside the file it guards. The descriptor is kept open
// without close-on-exec, so the lock goes with the road through every exec and is gone
// when the road's last program ends, however it ends: a killed road leaves no lock
// behind. The lock file itself stays; it holds the process id and terminal of the road
// that holds it, for the one refused.
//
// What the lock file says of its holder, and the variable that hands the lock down, are
// written once the program first waits for a key or starts its next program
// (settle_road_locks), not when the lock is taken: the lock is the kernel's from the
// take on, and a start's first screen comes sooner. Meanwhile a start refused is told
// of the holder that the lock file names from before.
//
// A lock fails closed: a lock file that is a link, a folder, a FIFO or a device, or a
// lock the system will not give, refuses the road (LockProblem). Only a folder that
// cannot be written is let through, since nothing can be saved there: the lock file
// left by an earlier road is then locked as it stands, or, where there is none, the
// file the lock guards, so that a second road there is still refused.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>

#include "record/client_files.h"

namespace kvs::suite {

// A lock that cannot be taken: what() is one line that names the lock file and says
// what to do.
struct LockProblem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RoadLock {
 public:
  // `carrier` names the environment variable that hands the descriptor's number to
  // the road's next programs (the environment goes with every exec).
  explicit RoadLock(std::string carrier);
  RoadLock(const RoadLock&) = delete;
  RoadLock& operator=(const RoadLock&) = delete;
  ~RoadLock();

  // Takes the lock file `path` (made when it is not there, never through a link),
  // letting go of any other this lock held, or finds that this road holds it already
  // (a descriptor handed down from an earlier program of the road). "" when this road
  // holds it now; otherwise who does, as "process 1234 on /dev/pts/3" (bytes that are
  // not printable ASCII shown as \xNN), and what was held before is kept. In a folder
  // that cannot be written, `guarded` (the file or folder the lock stands for; "" for
  // none) is locked where the lock file is missing. LockProblem when the lock cannot
  // be taken otherwise.
  std::string take(const std::string& path, const std::string& guarded = "");
  // Lets the lock go (nothing when none is held).
  void release();
  // Lets the lock go and removes the lock file when this lock made it: a start that is
  // refused leaves no file behind.
  void abandon();
  bool held() const { return fd_ >= 0; }
  // Writes the holder's text into the lock file and hands the lock down to the road's
  // next programs, when that is still to do since the lock was taken.
  void settle();
  // True when the lock was taken in a folder that cannot be written.
  bool read_only() const { return read_only_; }
  const std::string& path() const { return path_; }

 private:
  std::string carrier_;
  std::string path_;
  int fd_ = -1;
  bool made_ = false;
  bool made_folder_ = false;  // the lock folder was made for this lock
  bool read_only_ = false;
  off_t text_size_ = 0;  // the lock file's size when it was taken
};

// Settles every lock taken and not settled yet (RoadLock::settle): done the first time a
// program waits for a key, and before it starts another program.
void settle_road_locks();

// True when files cannot be made in `folder` (a read-only mount, or a folder this user
// may not write in).
bool folder_cannot_be_written(const std::string& folder);

// The client folder of the road: the folder of the client file named on KVSMAIN's
// command line, handed to the road's next programs in KVS_CLIENT_FOLDER; "." when
// none was named.
std::string road_client_folder();
void set_road_client_folder(const std::string& folder);

// The name of the terminal open on `fd` ("/dev/pts/3"), or "" when it is none. A
// pseudo-terminal (the usual one) is named by its device number once the node of that
// name is seen to be the very one open, other terminals as ttyname names them (ttyname
// reads /proc and looks through /dev: some 20 us of a program's start).
std::string terminal_name(int fd);

// This process as a holder's lock file describes it: "process <pid> on <terminal>".
std::string this_road();

}  // namespace kvs::suite
