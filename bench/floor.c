/* The floor the programs are measured against: the least a program of this suite must
 * do, done in C. Beyond the bare hand-over (bare_handover.c) it takes the signals the
 * programs take to keep the terminal safe (each looked at and taken in one call, every
 * signal held back meanwhile, on a stack of their own), reads and parses the record file
 * (every value decoded: strings unescaped, numbers converted) and asks the terminal its
 * modes and its size. Then, for a hand-over, it writes the record back atomically (a
 * new file created exclusively in the same directory, written, flushed, renamed over
 * the record file, the directory flushed) and execs the next program; for a first
 * screen it writes the screen's bytes in one write and waits for a key.
 *
 *   floor NEXT-PROGRAM        a hand-over
 *   floor -s SCREEN-FILE      a first screen
 *
 * The record file is $KVS_RECORD (or KVSRETRN.JSON), the program directory
 * $KVS_PROGRAMS (or the current directory). Linked statically. Exit status 1 with a
 * line on standard error when any step fails. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "bare_save.h"

static int fail(const char* what) {
  perror(what);
  return 1;
}

/* ---- The signals: those whose default ends the program, the real-time ones, the two
 * that ask it to stop, the job-control stops, SIGCONT and SIGWINCH. */

static volatile sig_atomic_t seen;
static void on_signal(int signal_number) { seen = signal_number; }

static void take(int signal_number, int flags, const sigset_t* mask) {
  struct sigaction action, before;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  action.sa_flags = flags;
  action.sa_mask = *mask;
  if (sigaction(signal_number, &action, &before) != 0) return;
  if (before.sa_handler != SIG_DFL) sigaction(signal_number, &before, NULL);
}

static void take_signals(void) {
  static const int ending[] = {
      SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
      SIGUSR2,   SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
  };
  static const int job_stops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
  static char stack_bytes[64 * 1024];
  sigset_t all, before, none, stops, job;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  stack_t stack = {.ss_sp = stack_bytes, .ss_size = sizeof stack_bytes};
  sigaltstack(&stack, NULL);
  sigemptyset(&none);
  for (size_t i = 0; i < sizeof ending / sizeof ending[0]; ++i) take(ending[i], SA_ONSTACK, &none);
  for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) take(n, SA_ONSTACK, &none);
  sigemptyset(&stops);
  sigaddset(&stops, SIGHUP);
  sigaddset(&stops, SIGTERM);
  take(SIGHUP, SA_ONSTACK, &stops);
  take(SIGTERM, SA_ONSTACK, &stops);
  sigemptyset(&job);
  for (size_t i = 0; i < 3; ++i) sigaddset(&job, job_stops[i]);
  sigaddset(&job, SIGCONT);
  for (size_t i = 0; i < 3; ++i) take(job_stops[i], SA_ONSTACK | SA_RESTART, &job);
  take(SIGCONT, SA_ONSTACK | SA_RESTART, &none);
  take(SIGWINCH, SA_ONSTACK | SA_RESTART, &none);
  sigprocmask(SIG_SETMASK, &before, NULL);
}

/* ---- The record: one JSON object, every value decoded. */

struct Parser {
  const char* at;
  const char* end;
  char* scratch; /* where a string's decoded bytes go */
  double sum;    /* the numbers, so that none is converted for nothing */
  size_t members;
};

static void skip_space(struct Parser* p) {
  while (p->at < p->end && (*p->at == ' ' || *p->at == '\n' || *p->at == '\r' || *p->at == '\t'))
    ++p->at;
}

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* A string at p->at (its opening quote); its bytes decoded into p->scratch. */
static int parse_string(struct Parser* p) {
  char* out = p->scratch;
  ++p->at;
  while (p->at < p->end && *p->at != '"') {
    unsigned char c = (unsigned char)*p->at++;
    if (c < 0x20) return 0;
    if (c != '\\') {
      *out++ = (char)c;
      continue;
    }
    if (p->at >= p->end) return 0;
    switch (*p->at++) {
      case '"': *out++ = '"'; break;
      case '\\': *out++ = '\\'; break;
      case '/': *out++ = '/'; break;
      case 'b': *out++ = '\b'; break;
      case 'f': *out++ = '\f'; break;
      case 'n': *out++ = '\n'; break;
      case 'r': *out++ = '\r'; break;
      case 't': *out++ = '\t'; break;
      case 'u': {
        if (p->end - p->at < 4) return 0;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
          int d = hex_digit(*p->at++);
          if (d < 0) return 0;
          code = code * 16 + (unsigned)d;
        }
        if (code < 0x80) {
          *out++ = (char)code;
        } else if (code < 0x800) {
          *out++ = (char)(0xc0 | code >> 6);
          *out++ = (char)(0x80 | (code & 0x3f));
        } else {
          *out++ = (char)(0xe0 | code >> 12);
          *out++ = (char)(0x80 | (code >> 6 & 0x3f));
          *out++ = (char)(0x80 | (code & 0x3f));
        }
        break;
      }
      default: return 0;
    }
  }
  if (p->at >= p->end) return 0;
  ++p->at;
  *out = 0;
  return 1;
}

static int parse_value(struct Parser* p, int depth);

static int parse_members(struct Parser* p, char close, int depth) {
  ++p->at;
  skip_space(p);
  if (p->at < p->end && *p->at == close) {
    ++p->at;
    return 1;
  }
  for (;;) {
    skip_space(p);
    if (close == '}') {
      if (p->at >= p->end || *p->at != '"' || !parse_string(p)) return 0;
      skip_space(p);
      if (p->at >= p->end || *p->at++ != ':') return 0;
      ++p->members;
    }
    if (!parse_value(p, depth + 1)) return 0;
    skip_space(p);
    if (p->at >= p->end) return 0;
    if (*p->at == close) {
      ++p->at;
      return 1;
    }
    if (*p->at++ != ',') return 0;
  }
}

static int parse_value(struct Parser* p, int depth) {
  if (depth > 64) return 0;
  skip_space(p);
  if (p->at >= p->end) return 0;
  switch (*p->at) {
    case '{': return parse_members(p, '}', depth);
    case '[': return parse_members(p, ']', depth);
    case '"': return parse_string(p);
    case 't': return p->end - p->at >= 4 && memcmp(p->at, "true", 4) == 0 && (p->at += 4);
    case 'f': return p->end - p->at >= 5 && memcmp(p->at, "false", 5) == 0 && (p->at += 5);
    case 'n': return p->end - p->at >= 4 && memcmp(p->at, "null", 4) == 0 && (p->at += 4);
    default: {
      char* after;
      double v = strtod(p->at, &after);
      if (after == p->at) return 0;
      p->sum += v;
      p->at = after;
      return 1;
    }
  }
}

static int parse_record(char* bytes, size_t size) {
  struct Parser p = {bytes, bytes + size, malloc(size + 1), 0, 0};
  if (!p.scratch) return 0;
  skip_space(&p);
  int ok = p.at < p.end && *p.at == '{' && parse_value(&p, 0);
  skip_space(&p);
  free(p.scratch);
  return ok && p.at == p.end && p.members > 0;
}

int main(int argc, char** argv) {
  int screen = argc == 3 && strcmp(argv[1], "-s") == 0;
  if (argc != 2 && !screen) {
    fprintf(stderr, "usage: floor NEXT-PROGRAM | floor -s SCREEN-FILE\n");
    return 2;
  }
  take_signals();

  const char* path = bare_setting("KVS_RECORD", "KVSRETRN.JSON");
  const char* programs = bare_setting("KVS_PROGRAMS", ".");

  /* Read the record file whole, and parse it; the terminal's modes and size. */
  struct stat st;
  size_t have = 0;
  char* bytes = bare_read(path, &have, &st);
  if (!bytes) return fail(path);
  if (!parse_record(bytes, have)) {
    fprintf(stderr, "%s: not a record\n", path);
    return 1;
  }
  struct termios modes;
  struct winsize size;
  int tty = tcgetattr(STDIN_FILENO, &modes) == 0;
  int sized = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;
  (void)tty;
  (void)sized;

  if (screen) {
    /* The screen's bytes in one write, then a key. */
    static char shown[1 << 16];
    int in = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(argv[2]);
    ssize_t n = read(in, shown, sizeof shown);
    close(in);
    if (n < 0 || write(STDOUT_FILENO, shown, (size_t)n) != n) return fail("screen");
    char key;
    return read(STDIN_FILENO, &key, 1) < 0;
  }

  /* Write it, flush it, put it in place, flush the directory. */
  const char* failed = bare_save(path, bytes, have, st.st_mode, "floor");
  if (failed) return fail(failed);
  free(bytes);

  /* The next program takes this one's place. */
  char next[4200];
  snprintf(next, sizeof next, "%s/%s", programs, argv[1]);
  char* next_argv[] = {argv[1], NULL};
  execv(next, next_argv);
  return fail(next);
}
