# What every end-to-end script shares: a tmux server of its own on an 80 by 25 pane, a
# work directory of its own, checks that count passes and failures, and looks at the
# screen that wait for it to hold the expected text and settle, never for a fixed time.
# Also the set-up most scripts make: the check that the programs they drive are built,
# a program folder of links to them, and stand-ins that keep the record handed to them.
# Scripts share nothing (socket, files, record file: all in the work directory), so
# they run side by side. However a script ends (success, failure, a signal, or SIGKILL
# at a time-out) its tmux server, the programs in it and the work directory go with it:
# see e2e_reaper.sh. Sourced as: source e2e_lib.sh BIN-DIR DEMO-DIR NAME
bin=$(cd "$1" && pwd)
demo=$(cd "$2" && pwd)
# The work folder goes in $TMPDIR when that names a folder, /tmp otherwise.
tmp_base=${TMPDIR:-/tmp}
[ -d "$tmp_base" ] || tmp_base=/tmp
export TMPDIR="$tmp_base"  # for the programs and tools started here too
work=$(mktemp -d "$tmp_base/kvs-$3.XXXXXX") || { echo "no work folder could be made in $tmp_base" >&2; exit 1; }
session="kvs-$3-$$"
socket="$work/tmux.sock"
failures=0
passes=0
# The longest wait for the screen, in tenths of a second (a busy machine is slow).
e2e_tenths=${E2E_WAIT_TENTHS:-200}
export TMUX=  # a tmux server of our own, even inside tmux
# The tag of everything this script starts (the tmux server and its panes inherit it).
export KVS_E2E_RUN="$work"
reaper="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/e2e_reaper.sh"
source "$reaper"
tmux_() {
  if [ "$1" = kill-server ]; then
    # The server ends a moment after it is told to: wait for it, so that a new server
    # started at once on the same socket is not met by the old one going away.
    local pid status
    pid=$(tmux -S "$socket" display-message -p '#{pid}' 2>/dev/null)
    tmux -S "$socket" "$@"
    status=$?
    if [ -n "$pid" ]; then
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
    return $status
  fi
  tmux -S "$socket" "$@"
}
cleanup() {
  tmux_ kill-server >/dev/null 2>&1
  end_run "$work"  # what a hang-up did not end
  local watchdog
  watchdog=$(cat "$work/watchdog.pid" 2>/dev/null) && kill "$watchdog" 2>/dev/null
  # A program just killed may still be writing into the work directory for a moment.
  for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && return; sleep 0.2; done
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# The watchdog, outside this script's process tree so that a kill of the tree spares it.
(env -u KVS_E2E_RUN setsid bash "$reaper" watch $$ "$work" </dev/null >/dev/null 2>&1 &)

pass() { passes=$((passes + 1)); }
fail() { failures=$((failures + 1)); printf 'FAIL %s\n' "$*"; }
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    pass
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$2" "$3"
  fi
}
# Keys for the pane: keys KEY... takes tmux's key names (Enter, Escape, C-c) or text;
# typed TEXT sends the text as it stands; line TEXT types it and ends it with Enter.
keys() { tmux_ send-keys -t "$session" "$@"; }
typed() { tmux_ send-keys -t "$session" -l -- "$1"; }
enter() { tmux_ send-keys -t "$session" Enter; }
line() { typed "$1"; enter; }
screen() { tmux_ capture-pane -p -t "$session" 2>/dev/null; }
row() { screen | sed -n "${1}p" | sed 's/[[:space:]]*$//'; }
settle() {  # until two looks at the screen 0.1 s apart are the same
  local last now
  last=$(screen)
  for _ in $(seq "$e2e_tenths"); do
    sleep 0.1
    now=$(screen)
    [ "$now" == "$last" ] && return 0
    last=$now
  done
  fail "the screen did not settle"
  return 1
}
wait_for() {  # wait_for TEXT [ROW]: until the screen (or the row) shows it, then settled
  for _ in $(seq "$e2e_tenths"); do
    if [ -n "${2:-}" ]; then
      row "$2" | grep -qF -- "$1" && settle && return 0
    else
      screen | grep -qF -- "$1" && settle && return 0
    fi
    sleep 0.1
  done
  fail "timed out waiting for: $1"
  screen
  return 1
}
wait_file() {  # wait_file PATH: until the file exists
  for _ in $(seq "$e2e_tenths"); do [ -e "$1" ] && return 0; sleep 0.1; done
  fail "timed out waiting for file $1"
  return 1
}
finish() {  # the closing count, and the exit status of the script
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

require_programs() {  # require_programs PROGRAM...: skips the script (77) unless each is built
  local program
  for program in "$@"; do
    [ -x "$bin/$program" ] || { echo "SKIP: $program is not built"; exit 77; }
  done
}
programs_folder() {  # programs_folder PROGRAM...: $programs, a program folder of links to them
  programs="$work/programs"
  mkdir -p "$programs"
  local program
  for program in "$@"; do ln -s "$bin/$program" "$programs/$program"; done
}
recorder() {  # recorder PATH...: a stand-in at each that keeps the record it is handed in handed.json
  local path
  for path in "$@"; do
    printf '#!/bin/sh\ncp "$KVS_RECORD" "%s/handed.json"\n' "$work" >"$path"
    chmod +x "$path"
  done
}

start_in_shell() {  # start_in_shell ARGS...: KVSMAIN in a fresh pane under a shell, in $work
  # Its exit status goes into $work/status, and $work/done appears once it has ended.
  tmux_ kill-server >/dev/null 2>&1
  rm -f "$work/done" "$work/status"
  tmux_ new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && KVS_PROGRAMS='$bin' KVS_PRINTER='$work/printed.prn' '$bin/KVSMAIN' $*; echo \$? >status; touch done; exec bash --norc"
}
# The process that runs the road now (KVSMAIN, or the program it handed over to).
road_pid() { pgrep -P "$(tmux_ display-message -p -t "$session" '#{pane_pid}')" | head -1; }
to_income_menu() {  # from the main menu to KVSENTRY's menu 2, the carry question answered N
  # (with the script's own keys and give_up)
  keys 1
  wait_for "Do you want to carry Federal data" || give_up
  keys n
  wait_for "BASIC INFORMATION - MENU 1" || give_up
  keys +
  wait_for "INCOME AMOUNTS - MENU 2" || give_up
}
