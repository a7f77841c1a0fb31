#!/usr/bin/env bash
# The demo's closing line names only what the road made: the printer output when the
# road printed to it, a PDF file it wrote, or that nothing was printed (a preview, or
# no print at all), never a printer file that was not written. The road is a stand-in
# KVSMAIN (KVS_PROGRAMS) that prints, writes a PDF file or does neither.
#
#   demo_closing_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp_base=${TMPDIR:-/tmp}
[ -d "$tmp_base" ] || tmp_base=/tmp
own=$(mktemp -d "$tmp_base/kvs-demo-closing.XXXXXX") || exit 1
trap 'rm -rf "$own"' EXIT
mkdir "$own/programs" "$own/client"
cat >"$own/programs/KVSMAIN" <<'STUB'
#!/bin/sh
case "$ROAD" in
  print) printf 'page\f' >>KVSPRINT.PRN ;;
  pdf) printf '%%PDF-1.4' >KVDEMO01.pdf ;;
esac
STUB
chmod +x "$own/programs/KVSMAIN"
failures=0
check() {  # what, expected, actual
  if [ "$2" = "$3" ]; then echo "ok $1"; else echo "FAIL $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
closing() { ROAD=$1 KVS_PROGRAMS="$own/programs" "$here/../scripts/demo.sh" "$own/client" </dev/null 2>&1 | grep "^The client files"; }
dir="$own/client"
check "no print" "The client files are in $dir (nothing was printed)." "$(closing none)"
check "printed" "The client files are in $dir; the printer output went to $dir/KVSPRINT.PRN." "$(closing print)"
check "a preview after a print" "The client files are in $dir (nothing was printed)." "$(closing none)"
check "a PDF file" "The client files are in $dir; the PDF file KVDEMO01.pdf was written." "$(closing pdf)"
exit $((failures > 0))
