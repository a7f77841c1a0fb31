// The data files on disk (the help file, a client's worksheet, the firm file, form
// images, the clients' saved files): names relative to the current directory, only
// regular files read.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kvs {

// A file that is absent, or is not a regular file (a directory, a FIFO, a device), is
// not found: failure 53. One that is there but cannot be used is a failure of its own:
// 75 when it is larger than the reading limit, otherwise the code of the system's
// error (70 when it may not be read, 76 when a folder on the way is a file, ...).
class DiskFiles : public Files {
 public:
  bool exists(std::string_view name) override;
  FileKind kind(std::string_view name) override;
  std::vector<FolderEntry> list(std::string_view folder, std::string_view prefix,
                                std::string_view suffix) override;
  void write_through_links(std::string_view name, std::string_view bytes) override;
  bool cannot_be_written(std::string_view folder) override;
  // The road's locks are the process's (every DiskFiles shares them): held through
  // every exec of the road, handed down in KVS_ROAD_RECORD_LOCK and
  // KVS_ROAD_CLIENT_LOCK.
  RoadLockTaken take_road_lock(RoadLockKind kind, std::string_view lock_file,
                               std::string_view guarded) override;
  void drop_road_lock(RoadLockKind kind, bool remove_made) override;
  void write_atomically(std::string_view name, std::string_view bytes) override;
  // renameat2 with RENAME_NOREPLACE between the folder's and the subfolder's own
  // descriptors (the subfolder opened with O_NOFOLLOW), under the client's lock.
  std::string move_client(std::string_view folder, std::string_view name,
                          std::string_view subfolder, bool back) override;
  std::string read_all(std::string_view name) override;
  // Opened by its plain name on the folder's descriptor, no link followed at any step
  // (open_beneath in folder_open.h).
  std::string read_client(std::string_view name) override;
  std::string read_at(std::string_view name, std::uint64_t offset, std::size_t length) override;
  bool same_bytes(std::string_view name, std::string_view bytes) override;
};

}  // namespace kvs
