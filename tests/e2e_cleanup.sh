#!/usr/bin/env bash
# An end-to-end script leaves no process and no work folder behind however it ends: by
# success, by failure, by SIGTERM, SIGINT or SIGHUP, by SIGKILL (how ctest ends a script
# past its time-out), or by the end of the runner that started it (ctest ended by a
# signal leaves its tests running). Each way runs e2e_probe.sh, ends it, and looks for
# anything of its run: a process tagged with its work folder, or one whose command line
# names it.
#
#   e2e_cleanup.sh BIN-DIR DEMO-DIR
set -uo pipefail
set -m  # background jobs that SIGINT reaches, as a script run from a terminal
here=$(cd "$(dirname "$0")" && pwd)
# The work folder goes in $TMPDIR when that names a folder, /tmp otherwise.
tmp_base=${TMPDIR:-/tmp}
[ -d "$tmp_base" ] || tmp_base=/tmp
own=$(mktemp -d "$tmp_base/kvs-e2e-cleanup.XXXXXX") || { echo "no work folder could be made in $tmp_base" >&2; exit 1; }
trap 'rm -rf "$own"' EXIT
failures=0
passes=0

# The processes of the run in WORK by the script SCRIPT, one "pid state command" a line.
left_of() {
  printf '%s\n' "$1" >"$own/pattern"
  local file pid
  for file in $(grep -lsxzF -e "KVS_E2E_RUN=$1" /proc/[0-9]*/environ) \
      $(grep -lsaF -f "$own/pattern" /proc/[0-9]*/cmdline) \
      $(grep -lsaF e2e_probe.sh "/proc/$2/cmdline"); do
    pid=${file#/proc/}
    pid=${pid%%/*}
    [ "$pid" = "$$" ] && continue
    local state=
    read -r state 2>/dev/null <"/proc/$pid/stat" || continue
    state=${state##*) }
    [ "${state%% *}" = Z ] && continue  # ended, its parent not told yet
    echo "$pid ${state%% *} $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  done
}

for way in pass fail TERM INT HUP KILL runner; do
  mode=wait
  case "$way" in pass | fail) mode=$way ;; esac
  if [ "$way" = runner ]; then  # the probe under a runner of its own, which is killed
    bash -c '"$@" & wait' runner "$here/e2e_probe.sh" "$1" "$2" wait >"$own/out" 2>&1 &
  else
    "$here/e2e_probe.sh" "$1" "$2" "$mode" >"$own/out" 2>&1 &
  fi
  probe=$!
  work=
  for _ in $(seq 200); do
    read -r script work <"$own/out"
    [ -n "$work" ] && break
    sleep 0.1
  done
  if [ -z "$work" ]; then
    failures=$((failures + 1))
    echo "FAIL $way: the probe did not start"
    cat "$own/out"
    kill -KILL "$probe" 2>/dev/null
    wait "$probe"
    continue
  fi
  case "$way" in pass | fail) ;; runner) kill -KILL "$probe" ;; *) kill "-$way" "$probe" ;; esac
  wait "$probe"
  status=$?
  expected=0
  case "$way" in fail) expected=1 ;; TERM) expected=143 ;; INT) expected=130 ;;
    HUP) expected=129 ;; KILL | runner) expected=137 ;; esac
  [ "$status" = "$expected" ] || { failures=$((failures + 1)); echo "FAIL $way: status $status, not $expected"; }
  # The watchdog looks a few times a second; a moment for a killed server to go.
  for _ in $(seq 100); do
    [ -z "$(left_of "$work" "$script")" ] && [ ! -e "$work" ] && break
    sleep 0.1
  done
  left=$(left_of "$work" "$script")
  if [ -n "$left" ] || [ -e "$work" ]; then
    failures=$((failures + 1))
    echo "FAIL $way: left behind:"
    printf '%s\n' "$left"
    [ -e "$work" ] && echo "the work folder $work"
    end_left=$(echo "$left" | cut -d' ' -f1)
    [ -n "$end_left" ] && kill -KILL $end_left 2>/dev/null
    rm -rf "$work"
  else
    passes=$((passes + 1))
  fi
done
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
