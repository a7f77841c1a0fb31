/* The record file as every static C program of the benchmarks reads it and writes it back,
 * as the suite's programs do: read whole, then written atomically (a new temporary file in
 * the record's folder with the old file's mode, written, flushed, renamed over the record,
 * and the folder flushed). */
#ifndef KVS_BENCH_BARE_SAVE_H
#define KVS_BENCH_BARE_SAVE_H

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The setting `name` from the environment, or `otherwise` when it is unset or empty. */
static const char* bare_setting(const char* name, const char* otherwise) {
  const char* value = getenv(name);
  return value && *value ? value : otherwise;
}

/* The whole file at `path` in a new buffer (`*have` bytes) and its status in `st`; NULL
 * when it cannot be read. */
static char* bare_read(const char* path, size_t* have, struct stat* st) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NULL;
  if (fstat(fd, st) != 0) return NULL;
  char* bytes = malloc((size_t)st->st_size + 1);
  if (!bytes) return NULL;
  *have = 0;
  for (;;) {
    ssize_t n = read(fd, bytes + *have, (size_t)st->st_size + 1 - *have);
    if (n < 0) return NULL;
    if (n == 0 || *have + (size_t)n > (size_t)st->st_size) {
      *have += (size_t)(n > 0 ? n : 0);
      break;
    }
    *have += (size_t)n;
  }
  close(fd);
  return bytes;
}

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
