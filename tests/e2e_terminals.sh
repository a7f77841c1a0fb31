#!/usr/bin/env bash
# The programs on terminals of every kind, in a real terminal (tmux) under a shell: a
# window of 70 by 20 shows only the notice of the size needed, drops the keys typed, and
# once resized to 80 by 25 shows the screen as it stood; TERM=dumb is refused with one
# line and a non-zero status; in the C locale the box lines are drawn in ASCII; and
# when the road ends the shell's own screen is back, the text typed before it visible.
#
#   e2e_terminals.sh BIN-DIR DEMO-DIR
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-terminals
require_programs KVSMAIN

new_client() {  # at KVSMAIN's first question: a new client NAME, through its information
  typed "$1"     # screen to the main menu
  enter
  wait_for "Type Last name:" || return 1
  typed "doe"
  enter
  wait_for "Type First name:" || return 1
  typed "jane"
  enter
  for _ in 1 2 3 4 5 6 7 8; do enter; done
  wait_for "Filing status (1-5):" || return 1
  typed "1"
  for _ in 1 2 3 4 5 6 7 8; do enter; done
  wait_for "Field to change" || return 1
  enter
  wait_for "Selection (1-9):"
}

cat >"$work/run" <<TEXT
#!/bin/sh
KVS_RECORD='$work/record.json' KVS_PROGRAMS='$bin' KVS_PRINTER='$work/printed.prn' exec '$bin/KVSMAIN'
TEXT
chmod +x "$work/run"

tmux_ new-session -d -s "$session" -x 70 -y 20 \
  "cd '$work' && PS1='shell> ' HISTFILE=/dev/null LANG=C.UTF-8 exec bash --norc --noprofile -i"
wait_for "shell>"

# 1. A window too small: the notice alone, the keys typed dropped; a window still too
# small gets the notice of its own size, and at 80 by 25 the screen comes back.
line "echo typed-before-the-road; ./run"
if wait_for "This screen needs 80 x 25; the window is 70 x 20."; then
  check "only the notice" "This screen needs 80 x 25; the window is 70 x 20." \
    "$(screen | sed '/^[[:space:]]*$/d')"
  typed "x"
  tmux_ resize-window -t "$session" -x 75 -y 22
  wait_for "the window is 75 x 22."
  tmux_ resize-window -t "$session" -x 80 -y 25
  if wait_for "New client code"; then
    check "the screen back, the key typed meanwhile not taken" \
      "New client code (1 to 8 letters or digits, Enter alone goes back):" \
      "$(screen | grep -F 'New client code' | sed 's/[[:space:]]*$//')"
    screen | grep -q "typed-before-the-road" && fail "the shell's screen shows under the program's"
    # 2. The road to the end: a new client saved; the shell's screen is back as it was.
    new_client NJROAD
    typed "3"
    if wait_for "shell>" 4; then
      check "the shell's screen after the road" "typed-before-the-road" "$(row 2)"
      check "the road's last word on the shell's screen" \
        "KVSMAIN: client data saved to KVNJROAD.JSN" "$(row 3)"
      screen | grep -q "Selection (1-9):" && fail "the program's screen stayed after the road"
      [ -e "$work/KVNJROAD.JSN" ] && pass || fail "the client was not saved"
    fi
  fi
fi

# 3. A terminal that cannot move its cursor: one line on standard error, status 1.
line "clear"
line "TERM=dumb ./run; echo \"st\"atus=\$?"  # "status=" only in what it prints
if wait_for "status="; then
  check "TERM=dumb refused" "KVSMAIN: the terminal (TERM=dumb) cannot move its cursor" \
    "$(row 2)"
  check "TERM=dumb status" "status=1" "$(row 3)"
fi

# 4. The C locale: the screens in ASCII, the double rule under the title as '='.
line "clear"
line "rm -f record.json; LANG=C ./run"
if wait_for "New client code" && new_client NJC; then
  check "the rule in ASCII" "$(printf '%79s' '' | tr ' ' '=')" "$(row 2)"
  screen | LC_ALL=C grep -q $'[\x80-\xff]' && fail "a byte above ASCII on the screen"
  typed "3"
  wait_for "shell>"
fi
finish
