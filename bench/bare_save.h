/* The atomic write of the record that every static C program of the benchmarks makes, as
 * the suite's programs make it: a new temporary file in the record's folder with the old
 * file's mode, written, flushed, renamed over the record, and the folder flushed. */
#ifndef KVS_BENCH_BARE_SAVE_H
#define KVS_BENCH_BARE_SAVE_H

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Puts `have` bytes in place at `path` with `mode`, the temporary file named
 * ".<tag>.XXXXXX". NULL when done; otherwise the name of what failed. */
static const char* bare_save(const char* path, const char* bytes, size_t have, mode_t mode,
                             const char* tag) {
  static char directory[4096];
  static char temporary[4200];
  const char* slash = strrchr(path, '/');
  if (slash) {
    size_t length = slash == path ? 1 : (size_t)(slash - path);
    if (length >= sizeof directory) return "directory";
    memcpy(directory, path, length);
    directory[length] = 0;
  } else {
    strcpy(directory, ".");
  }
  snprintf(temporary, sizeof temporary, "%s/.%s.XXXXXX", directory, tag);
  int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return temporary;
  if (fchmod(fd, mode & 07777) != 0) return temporary;
  for (size_t done = 0; done < have;) {
    ssize_t n = write(fd, bytes + done, have - done);
    if (n < 0) return temporary;
    done += (size_t)n;
  }
  if (fsync(fd) != 0) return temporary;
  if (close(fd) != 0) return temporary;
  if (rename(temporary, path) != 0) return path;
  int dir = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return directory;
  close(dir);
  return NULL;
}

#endif
