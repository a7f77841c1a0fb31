/* The bare chain a whole road is measured against: static programs that each read the
 * record file, write a screen in one write, wait for a key when the road waits for one
 * there, write the record back atomically (a new file created exclusively in the same
 * directory, written, flushed, renamed over the record file, the directory flushed) and
 * exec the next, which is this program again with the steps that are left.
 *
 *   road_bare STEP...
 *
 * A STEP is "k:SCREEN-FILE" (the screen, then a key) or "n:SCREEN-FILE" (the screen,
 * and on at once); the last step ends the chain once the record is written. Started
 * with its own path as its name, which it execs. The record file is $KVS_RECORD (or
 * KVSRETRN.JSON). Exit status 1 with a line on standard error when any step fails. */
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
  if (argc < 2 || (argv[1][0] != 'k' && argv[1][0] != 'n') || argv[1][1] != ':') {
    fprintf(stderr, "usage: road_bare STEP...\n");
    return 2;
  }
  const char* path = bare_setting("KVS_RECORD", "KVSRETRN.JSON");

  /* Read the record file whole. */
  struct stat st;
  size_t have = 0;
  char* bytes = bare_read(path, &have, &st);
  if (!bytes) return fail(path);

  /* The screen in one write; a key when the step waits for one. */
  static char screen[1 << 16];
  int in = open(argv[1] + 2, O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(argv[1] + 2);
  ssize_t shown = read(in, screen, sizeof screen);
  close(in);
  if (shown < 0 || write(STDOUT_FILENO, screen, (size_t)shown) != shown) return fail("screen");
  if (argv[1][0] == 'k') {
    char key;
    if (read(STDIN_FILENO, &key, 1) != 1) return fail("key");
  }

  /* Write it, flush it, put it in place, flush the directory. */
  const char* failed = bare_save(path, bytes, have, st.st_mode, "road");
  if (failed) return fail(failed);
  free(bytes);

  /* The next program, this one again with the steps that are left. */
  if (argc == 2) return 0;
  argv[1] = argv[0];
  execv(argv[0], argv + 1);
  return fail(argv[0]);
}
