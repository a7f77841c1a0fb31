/* The least a first screen can cost, to measure the programs against: the screen's
 * bytes, read from a file, go out in one write; then the program waits for a key as a
 * program on its first screen does.
 *
 *   screen_bare SCREEN-FILE
 *
 * Linked statically. Exit status 1 with a line on standard error when a step fails. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char bytes[1 << 16];
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  ssize_t n = read(fd, bytes, sizeof bytes);
  close(fd);
  if (n < 0 || write(1, bytes, (size_t)n) != n) {
    perror("screen");
    return 1;
  }
  char key;
  return read(0, &key, 1) < 0;
}
