#!/usr/bin/env bash
# Nothing typed is lost to a kill, in a real terminal (tmux, 80 by 25): the demo client
# opened, a figure typed, CA and back, another figure typed, and the entry program
# killed with SIGKILL at once (no hang-up, no save). Opened again, with its client file
# and then alone on the record file, the main menu says what it kept, and the entry
# program shows both figures; save and quit puts them in the client's file.
#
#   e2e_kill.sh BIN-DIR DEMO-DIR
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-kill
require_programs KVSMAIN KVSENTRY KVSCALCS KVSSTOR

give_up() {
  echo "$passes passed, $failures failed (the run stopped early)"
  exit 1
}

cp "$demo/client.json" "$work/KVDEMO01.JSN"
chmod 600 "$work/KVDEMO01.JSN"
for file in KVSHELPF.HEL KVSFIRM.DTA; do cp -r "$demo/$file" "$work/"; done

kill_road() {  # kill_road PROGRAM: SIGKILL to the road, which must be running PROGRAM
  local pid
  pid=$(road_pid)
  check "the road runs $1" "$1" "$(cat "/proc/$pid/comm" 2>/dev/null)"
  kill -KILL "$pid"
  for _ in $(seq "$e2e_tenths"); do [ -e "$work/done" ] && break; sleep 0.1; done
}
dots() { local label="$1"; while [ ${#label} -lt "$2" ]; do label="$label."; done; printf '%s' "$label"; }
wages="$(dots 'Wages, salaries, tips, and other employee compensation *' 64)|11|"
interest="$(dots 'Taxable interest *' 64)|12|"
kept_head="Kept from the last time this client was open, not saved yet:"
kept_what='^2 items changed, the last at [0-2][0-9]:[0-5][0-9] \(item 11\)\. 3 saves them$'

# 1. Item 12, CA and back, item 11: then the entry program is killed.
start_in_shell KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
to_income_menu
keys 12
wait_for "Enter Taxable interest" || give_up
keys 275 Enter
wait_for "|12|        275" || give_up
keys ca
wait_for "Press any key when thru" || give_up
keys x
wait_for "INCOME AMOUNTS - MENU 2" || give_up
keys 11
wait_for "Enter Wages, salaries" || give_up
keys 34000 Enter
wait_for "|11|     34,000" || give_up
kill_road KVSENTRY
check "killed, not ended" "137" "$(cat "$work/status" 2>/dev/null)"

# 2. Opened again with its file: the notice, and both figures on menu 2.
start_in_shell KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
check "kept work notice" "$kept_head" "$(row 14)"
check "what was kept" "1" "$(row 15 | grep -cE "$kept_what")"
to_income_menu
check "item 11 kept" "$wages     34,000" "$(row 3)"
check "item 12 kept" "$interest        275" "$(row 4)"
kill_road KVSENTRY

# 3. KVSMAIN alone, on the record file: the same notice; save and quit.
start_in_shell
wait_for "Selection (1-9):" || give_up
check "kept work notice, KVSMAIN alone" "$kept_head" "$(row 14)"
check "what was kept, KVSMAIN alone" "1" "$(row 15 | grep -cE "$kept_what")"
keys 3
wait_file "$work/done" || give_up
check "saved" "0" "$(cat "$work/status")"
flat() { tr -d ' \n' <"$1"; }  # a record file on one line, without blanks
check "both figures in the client's file" "1" \
  "$(flat "$work/KVDEMO01.JSN" | grep -c '"item_amounts":\[0,34000,275,')"
check "no account of changes in the saved file" "0" "$(grep -c unsaved_changes "$work/KVDEMO01.JSN")"

# 4. Opened once more: saved work is no work kept.
start_in_shell KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
check "no notice once saved" "" "$(row 14)"
keys 3
wait_file "$work/done" || give_up

finish
