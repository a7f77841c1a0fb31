// The locks a client's road holds from KVSMAIN's start to the end of its last program:
// one on the folder's record file, so that two windows never hand one record file to
// each other's programs, and one on the client, so that no two roads work on one
// client. Each is the kernel's advisory lock (flock) on a small lock file beside the
// file it guards. The descriptor is kept open without close-on-exec, so the lock goes
// with the road through every exec and is gone when the road's last program ends,
// however it ends: a killed road leaves no lock behind. The lock file itself stays; it
// holds the process id and terminal of the road that holds it, for the one refused.
#pragma once

#include <string>

namespace kvs::suite {

class RoadLock {
 public:
  // `carrier` names the environment variable that hands the descriptor's number to
  // the road's next programs (the environment goes with every exec).
  explicit RoadLock(std::string carrier);
  RoadLock(const RoadLock&) = delete;
  RoadLock& operator=(const RoadLock&) = delete;
  ~RoadLock();

  // Takes the lock file `path` (made when it is not there), letting go of any other
  // this lock held, or finds that this road holds it already (a descriptor handed down
  // from an earlier program of the road). "" when this road holds it now; otherwise
  // who does, as "process 1234 on /dev/pts/3", and what was held before is kept. A
  // lock file that cannot be opened at all (a folder that may not be written) locks
  // nothing and counts as taken.
  std::string take(const std::string& path);
  // Lets the lock go (nothing when none is held).
  void release();
  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  std::string carrier_;
  std::string path_;
  int fd_ = -1;
};

// The lock file beside a file: its name with ".JSN" (or, for any other name, nothing)
// replaced by ".LCK".
std::string lock_file_for(const std::string& file);

// This process as a holder's lock file describes it: "process <pid> on <terminal>".
std::string this_road();

}  // namespace kvs::suite
