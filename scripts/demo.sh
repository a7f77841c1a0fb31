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
#
# It installs what is missing and builds the programs it runs first (not when
# KVS_PROGRAMS names the programs to run), showing apt's and
# ninja's progress. KVS_RECORD, KVS_PROGRAMS and KVS_PRINTER are honoured when set (a
# relative path is taken from the directory the demo is started in); when unset, the
# record file and the printer output are in DIR and the programs are those of
# build/bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
caller=$PWD
# Programs of another directory (KVS_PROGRAMS) need no build here.
if [ -z "${KVS_PROGRAMS:-}" ]; then
  echo "Building the programs the demo runs..."
  "$root/scripts/setup.sh" kvs_programs
fi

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

# A setting given as a relative path names a file from where the demo was started, not
# from DIR, where the programs run. A spooler command ("|lp") is left as it is.
for name in KVS_RECORD KVS_PROGRAMS KVS_PRINTER; do
  value=${!name:-}
  case $value in "" | /* | "|"*) ;; *) export "$name=$caller/$value" ;; esac
done
# The programs find one another in build/bin unless KVS_PROGRAMS names another
# directory; the record file and the printer output default to the client directory.
programs=${KVS_PROGRAMS:-$bin}
printed=${KVS_PRINTER:-$work/KVSPRINT.PRN}

# What the printer output and the PDF files are like before the road, so that the
# closing line names only what the road made (a preview makes nothing).
printer_state() { stat -L -c '%s %.9Y %.9Z' -- "$1" 2>/dev/null || echo none; }
before=$(printer_state "$printed")
cd "$work"
declare -A pdfs_before=()
for pdf in *.pdf; do [ -e "$pdf" ] && pdfs_before[$pdf]=$(printer_state "$pdf"); done

status=0
"$programs/KVSMAIN" KVDEMO01.JSN || status=$?
made=()
case $printed in
  "|"*) made+=("the printer output went to the command ${printed#|}") ;;
  *)
    if [ -e "$printed" ] && { [ ! -f "$printed" ] || [ "$(printer_state "$printed")" != "$before" ]; }; then
      made+=("the printer output went to $printed")
    fi
    ;;
esac
for pdf in *.pdf; do
  [ -e "$pdf" ] && ! [ "$pdf" -ef "$printed" ] || continue
  [ "$(printer_state "$pdf")" != "${pdfs_before[$pdf]:-none}" ] && made+=("the PDF file $pdf was written")
done
if ((${#made[@]})); then
  line="The client files are in $work"
  for what in "${made[@]}"; do line+="; $what"; done
  echo "$line."
else
  echo "The client files are in $work (nothing was printed)."
fi
echo "Run scripts/demo.sh $work to open the demo client again."
exit $status
