#!/usr/bin/env bash
# Runs the suite in this terminal on a copy of the demo client: the main menu (KVSMAIN)
# offers New Jersey data entry, printing and saving, and makes new clients.
#
#   scripts/demo.sh [DIR]
#
# DIR is the client directory (a new temporary one when none is given): the client
# files KV<code>.JSN, the record file KVSRETRN.JSON and the printer output KVSPRINT.PRN
# live there, with copies of the help file, the firm file and the form images. The
# demo client is copied in as KVDEMO01.JSN unless DIR holds it already, so running
# the demo again on the same DIR opens the client as it was saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" >/dev/null

bin="$root/build/bin"
if (($#)); then
  mkdir -p "$1"
  work=$(cd "$1" && pwd)
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/kvs-demo.XXXXXX")
fi
if [ ! -e "$work/KVDEMO01.JSN" ]; then
  cp "$root/demo/client.json" "$work/KVDEMO01.JSN"
  chmod 600 "$work/KVDEMO01.JSN"
fi
# The files the programs read from the current directory, where the demo has them
# (KVDEMO01.A is the demo client's worksheet: its medical amounts).
for file in KVSHELPF.HEL KVSFIRM.DTA LASER KVDEMO01.A; do
  if [ -e "$root/demo/$file" ] && [ ! -e "$work/$file" ]; then cp -r "$root/demo/$file" "$work/"; fi
done

cd "$work"
status=0
# The programs find one another in build/bin; the record file and the printer output
# are the defaults in the client directory.
env -u KVS_RECORD -u KVS_PROGRAMS -u KVS_PRINTER "$bin/KVSMAIN" KVDEMO01.JSN || status=$?
echo "The client files are in $work; the printed forms in $work/KVSPRINT.PRN."
echo "Run scripts/demo.sh $work to open the demo client again."
exit $status
