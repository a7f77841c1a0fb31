/* The least a hand-over can cost, to measure the programs against: read the record
 * file, write it back atomically (a new file created exclusively in the same
 * directory, written, flushed, renamed over the record file, the directory flushed),
 * then exec the next program from the program directory.
 *
 *   bare_handover NEXT-PROGRAM
 *
 * The record file is $KVS_RECORD (or KVSRETRN.JSON), the program directory
 * $KVS_PROGRAMS (or the current directory). Exit status 1 with a line on standard
 * error when any step fails. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bare_save.h"

static int fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bare_handover NEXT-PROGRAM\n");
    return 2;
  }
  const char* path = bare_setting("KVS_RECORD", "KVSRETRN.JSON");
  const char* programs = bare_setting("KVS_PROGRAMS", ".");

  /* Read the record file whole. */
  struct stat st;
  size_t have = 0;
  char* bytes = bare_read(path, &have, &st);
  if (!bytes) return fail(path);

  /* Write it, flush it, put it in place, flush the directory. */
  const char* failed = bare_save(path, bytes, have, st.st_mode, "bare");
  if (failed) return fail(failed);
  free(bytes);

  /* The next program takes this one's place. */
  char next[4200];
  snprintf(next, sizeof next, "%s/%s", programs, argv[1]);
  char* next_argv[] = {argv[1], NULL};
  execv(next, next_argv);
  return fail(next);
}
