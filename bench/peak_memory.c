/* Runs a program as a child of its own and tells the most memory it held: the peak
 * resident size in kilobytes, as one line on descriptor 3. A program started straight
 * from a large process would have that process's peak counted as its own (the kernel
 * keeps the peak across an exec); this small static program stands between them.
 *
 *   peak_memory PROGRAM [ARGUMENT...]
 *
 * The exit status is the program's, or 1 when it could not be run or was killed. */
#define _GNU_SOURCE
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(3);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return 1;
  dprintf(3, "%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
