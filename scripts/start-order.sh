#!/usr/bin/env bash
# Writes start-order.txt: the functions the programs run from their start to their first
# screen (KVSMAIN, KVSENTRY, KVSTOTL, KVSOUT) or to the start of the next program
# (KVSCALCS, KVSPRINT), one symbol a line. The build hands the list to the linker, which
# places those functions side by side at the front of the program's code: a start then
# maps a few pieces of the program where it would map nearly every piece, and each
# piece mapped costs a start about a microsecond.
#
#   scripts/start-order.sh
#
# Run it after a change to what a start does (a list that is out of date costs only
# speed: a name that is no longer there is passed over). It builds the programs, runs
# each once under valgrind's callgrind on a copy of the demo client, and takes the names
# of every function that ran before the program's first write to the terminal or its
# exec. Callgrind's processor has no AVX-512, so the C library's string functions
# are listed in every variant of the kind a start ran (avx2, evex, avx512).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh" valgrind
"$root/scripts/setup.sh" kvs_programs handover_end >/dev/null
bin="$root/build/bin"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvs-order.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The first write of a screen, and the exec of the next program.
screen_write=_ZN3kvs12_GLOBAL__N_19write_allEiSt17basic_string_viewIcSt11char_traitsIcEE
exec_call=execve

# trace PROGRAM STOP KEYS: the functions PROGRAM ran before STOP, in the order callgrind
# first names them, into $work/PROGRAM.names.
trace() {
  local program=$1 stop=$2 keys=$3 run="$work/$1"
  rm -rf "$run" && mkdir -p "$run/programs"
  cp "$root/demo/client.json" "$run/KVSRETRN.JSON"
  cp -r "$root/demo/KVSFIRM.DTA" "$root/demo/KVSHELPF.HEL" "$root/demo/KVDEMO01.A" \
    "$root/demo/LASER" "$run/"
  for next in KVSMAIN KVSENTRY KVSCALCS KVSTOTL KVSOUT KVSPRINT KVSSTOR KVSPDF; do
    ln -s "$root/build/bench/handover_end" "$run/programs/$next"
  done
  # Standard input stays open (the FIFO is held here), so that a program at its first
  # screen waits there until it is killed.
  mkfifo "$run/keys"
  exec 3<>"$run/keys"
  printf '%s' "$keys" >&3
  (
    cd "$run"
    KVS_RECORD="$run/KVSRETRN.JSON" KVS_PROGRAMS="$run/programs" \
      KVS_PRINTER="$run/KVSPRINT.PRN" TERM=xterm \
      exec valgrind --tool=callgrind --demangle=no --dump-before="$stop" \
      --callgrind-out-file="$run/trace" "$bin/$program" <"$run/keys" >/dev/null 2>"$run/valgrind"
  ) &
  local pid=$!
  for _ in $(seq 600); do
    [ -s "$run/trace.1" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec 3>&-
  if [ ! -s "$run/trace.1" ]; then
    echo "start-order: $program did not reach $stop under callgrind:" >&2
    cat "$run/valgrind" >&2
    exit 1
  fi
  sed -nE 's/^c?fn=\([0-9]+\) (.*)$/\1/p' "$run/trace.1" | sed -E "s/'[0-9]+$//" |
    grep -v '^0x' | awk '!seen[$0]++' >"$work/$program.names"
}

trace KVSMAIN "$screen_write" ""
trace KVSENTRY "$screen_write" ""
trace KVSTOTL "$screen_write" ""
trace KVSOUT "$screen_write" ""
# The demo client comes back from data entry: its summary waits for a key.
trace KVSCALCS "$exec_call" $'\r'
trace KVSPRINT "$exec_call" ""

# First the C library's choosers of a processor's string functions (each runs once at
# every start, before main, and each sits beside its own function), then every
# program's names, the first program's first; each string function in the variants a
# processor with AVX-512 picks too.
programs="KVSMAIN KVSENTRY KVSTOTL KVSOUT KVSCALCS KVSPRINT"
symbols=$(for program in $programs; do nm "$bin/$program" | awk '{print $NF}'; done | sort -u)
{
  for program in $programs; do nm "$bin/$program" | awk '$2 == "i" {print $3}'; done
  for program in $programs; do cat "$work/$program.names"; done
} | awk '!seen[$0]++' | while read -r name; do
  echo "$name"
  if [[ $name =~ ^(__[a-z0-9_]+)_(avx|avx2|evex|avx512)(_[a-z0-9_]+)?$ ]]; then
    base=${BASH_REMATCH[1]}
    grep -E "^${base}_(avx|avx2|evex|avx512)(_[a-z0-9_]+)?\$" <<<"$symbols" || true
  fi
done | awk '!seen[$0]++' >"$root/start-order.txt"
echo "start-order: $(wc -l <"$root/start-order.txt") functions in start-order.txt"
