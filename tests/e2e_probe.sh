#!/usr/bin/env bash
# A stand-in for an end-to-end script, for e2e_cleanup.sh: it starts what a real one
# starts (a tmux server whose pane runs a program that ignores hang-ups and has a child
# of its own, and a background job of the script), says its process id and work folder
# once they run, then ends as MODE says: "pass", "fail", or "wait" to be ended from outside.
#
#   e2e_probe.sh BIN-DIR DEMO-DIR MODE
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-probe
tmux_ new-session -d -s "$session" -x 80 -y 25 \
  "trap '' HUP; sleep 1000 & touch '$work/running'; wait"
sleep 1001 &
wait_file "$work/running" && echo "$$ $work"
case "$3" in
  pass) pass; finish ;;
  fail) fail "as asked"; finish ;;
  *) while :; do sleep 0.1; done ;;
esac
