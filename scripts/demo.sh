#!/usr/bin/env bash
# Runs the module on the demo client in this terminal: KVSCALCS computes the return
# and shows its summary screen; a key goes on to the next program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" >/dev/null

bin="$root/build/bin"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvs-demo.XXXXXX")
cp "$root/demo/client.json" "$work/KVSRETRN.JSON"
chmod 600 "$work/KVSRETRN.JSON"

# The programs of the road, in a program directory of the demo's own.
programs="$work/programs"
mkdir "$programs"
for p in "$bin"/KVS*; do ln -s "$p" "$programs/"; done
if [ ! -e "$programs/KVSENTRY" ]; then
  # The entry program is not part of this build yet: a placeholder ends the road.
  cat >"$programs/KVSENTRY" <<'TEXT'
#!/bin/sh
printf '\033[0m\033[r\033[25;1H\r\nKVSENTRY would take over here; it is not part of this build yet.\r\n'
TEXT
  chmod +x "$programs/KVSENTRY"
fi

cd "$work"
status=0
KVS_RECORD="$work/KVSRETRN.JSON" KVS_PROGRAMS="$programs" "$programs/KVSCALCS" || status=$?
echo "The demo client's record is in $work/KVSRETRN.JSON"
exit $status
