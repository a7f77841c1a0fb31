#!/usr/bin/env bash
# Drives the built KVSENTRY in a real terminal (tmux, 80 by 25): a first visit with
# the Federal carry and a few entries on menu 1, CA to the calculation summary and back
# to the same menu, help and back, EN handing the record on; the carry question of a
# later visit; a missing program; end of input saving the client.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-entry

# Polls until the screen settles on what is expected (at most 20 s).
expect_row() {  # expect_row NAME ROW EXPECTED: until row ROW reads EXPECTED
  local actual
  for _ in $(seq 400); do
    actual=$(row "$2")
    if [ "$actual" == "$3" ]; then pass; return 0; fi
    sleep 0.05
  done
  fail "$1 (row $2)"
  printf '  expected: [%s]\n  actual:   [%s]\n' "$3" "$actual"
  screen
  return 1
}
expect_cursor() {  # expect_cursor NAME "X Y" (counted from 0)
  local actual
  for _ in $(seq 400); do
    actual=$(tmux_ display -p -t "$session" '#{cursor_x} #{cursor_y}')
    [ "$actual" == "$2" ] && { pass; return 0; }
    sleep 0.05
  done
  fail "$1: cursor at [$actual], not [$2]"
  return 1
}
dots() {  # dots TEXT WIDTH: TEXT followed by full stops to WIDTH columns
  local text="$1"
  while [ ${#text} -lt "$2" ]; do text="$text."; done
  printf '%s' "$text"
}
json() {  # json FILE EXPRESSION: a value of the record, through python
  python3 -c "import json,sys; r=json.load(open(sys.argv[1])); print($2)" "$1"
}

# The program directory: the built programs, and KVSTOTL as a recorder that keeps the
# record it is handed. The help file and the client's worksheet stand in the current
# directory, beside the record.
programs_folder KVSENTRY KVSCALCS KVSSTOR KVSMAIN
recorder "$programs/KVSTOTL"
cp "$demo/KVSHELPF.HEL" "$demo/KVDEMO01.A" "$work/"

start() {  # start RECORD-FILE: a fresh pane running KVSENTRY on it
  tmux_ kill-server >/dev/null 2>&1
  rm -f "$work"/done "$work"/handed.json
  tmux_ new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && stty -g >before && KVS_RECORD='$1' KVS_PROGRAMS='$programs' '$programs/KVSENTRY'; echo \$? >status; stty -g >after; touch done; sleep 60"
}

# The demo client on a first visit: no NJ data yet, federal figures to carry.
python3 - "$demo/client.json" "$work/first.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
r["nj_started"] = 0
r["calc_return_menu"] = ""
for n in range(1, 51):
    r["answers"][n] = ""
r["item_amounts"] = [0] * 121
r["federal_totals_a"] = [0] * 121
r["federal_totals_b"] = [0] * 121
r["federal_figures_a"] = [0] * 101
r["federal_figures_b"] = [0] * 101
r["federal_totals_a"][52] = 40000
r["federal_totals_b"][52] = 28500
r["federal_figures_a"][1] = 1250
r["federal_totals_a"][73] = 1200
r["federal_medical"] = 0
r["spouse_blind"] = 1
r["screen_colours"] = [15, 1, 7, 0]
json.dump(r, open(sys.argv[2], "w"), indent=1)
PY

rule=$(printf '═%.0s' $(seq 79))
command_line="(+)(NE)xt menu: (-)(PR)evious menu: (CA)lc display: (EN)d/(99) when thru:(HE)lp"
menu1_title="$(printf '═%.0s' $(seq 17)) NEW JERSEY TAX: BASIC INFORMATION - MENU 1 $(printf '═%.0s' $(seq 18))"

# 1. First visit: no question, the carry, menu 1.
start "$work/first.json"
if wait_for "Make a selection, Please:"; then
  expect_row "command line" 1 "$command_line"
  expect_row "menu 1 title" 2 "$menu1_title"
  expect_row "item 1" 3 "$(dots 'Do you want to file a Nonresident NJ return?' 64)|01|N"
  expect_row "item 5 from the spouse's blind flag" 7 "$(dots 'Is spouse blind or disabled? *' 64)|05|Y"
  expect_row "item 6 carried" 8 "$(dots 'County/municipality code *' 64)|06|1102"
  expect_row "item 7 empty" 9 "$(dots 'Part-year NJ residency' 30)|07|"
  expect_row "item 10" 12 "$(dots 'Dependents attending colleges' 64)|10|          0"
  expect_row "rule" 13 "$rule"
  expect_row "selection line" 20 "Make a selection, Please:"
  expect_cursor "cursor on the selection line" "26 19"

  # A few entries: a toggle, the part-year dates (one refused), a count.
  keys 0 3
  expect_row "item 3 toggled" 5 "$(dots 'Is NJ-2210 attached?' 64)|03|Y"
  keys 0 7
  expect_row "from-date prompt" 21 "Type Part-year NJ resident-From (e.g. MMDDYY):"
  expect_cursor "cursor in the date field" "47 20"
  keys 1 3 3 1 9 3 Enter
  expect_row "refused date" 22 "INVALID DATE-PLEASE TRY AGAIN"
  keys 0 7 0 1 9 3 Enter
  expect_row "to-date prompt" 21 "Type Part-year NJ resident-To (e.g. MMDDYY):"
  keys 1 2 3 1 9 3 Enter
  expect_row "item 7 with both dates" 9 "$(dots 'Part-year NJ residency' 30)|07|From: 07-01-93    To: 12-31-93"
  expect_row "prompt rows wiped" 22 ""
  keys 1 0 2 . 6 Enter
  expect_row "item 10 rounded" 12 "$(dots 'Dependents attending colleges' 64)|10|          3"
  # Typing past the end of the row: the echo stops at column 79, the last 19 characters
  # count, and the wiped prompt row keeps nothing in its last column.
  keys 0 9
  expect_row "text prompt" 21 "Type State of residency (if a nonresident):"
  keys ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ
  expect_row "echo up to column 79" 21 "Type State of residency (if a nonresident): ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHI"
  keys Enter
  expect_row "item 9 keeps the last 19" 11 "$(dots 'State of residency (if a nonresident)' 64)|09|HIJKLMNOPQR"
  expect_row "prompt row wiped to its end" 21 ""
  keys 2 8
  expect_row "invalid selection" 20 "$(printf 'Make a selection, Please:%19s%s' '' 'INVALID SELECTION, TRY AGAIN PLEASE')"

  # CA: the calculation summary, and a key brings back the same menu.
  keys c a
  if wait_for "NEW JERSEY CALCULATIONS"; then
    wait_for "Press any key when thru"
    keys x
    expect_row "back on menu 1" 2 "$menu1_title"
    expect_row "entries kept" 5 "$(dots 'Is NJ-2210 attached?' 64)|03|Y"
    expect_row "no carry question on the return" 1 "$command_line"
  fi

  # Menu 2 and the calculation display from there.
  keys +
  expect_row "menu 2 wages carried" 3 "$(dots 'Wages, salaries, tips, and other employee compensation *' 64)|11|     68,500"
  keys C A
  if wait_for "NEW JERSEY CALCULATIONS"; then
    wait_for "Press any key when thru"
    keys Enter
    wait_for "INCOME AMOUNTS - MENU 2"
    expect_row "back on menu 2" 4 "$(dots 'Taxable interest *' 64)|12|      1,250"
  fi

  # HE: the help file, its pages, ESC back to the menu.
  keys h e
  if wait_for "HELP INFORMATION FOR: KVSHELPF"; then
    expect_row "help heading" 1 "                        HELP INFORMATION FOR: KVSHELPF"
    expect_row "help first line" 2 "NEW JERSEY DATA ENTRY - HOW TO USE THIS HELP"
    wait_for "Press any key for more help or [ESC] if thru with help"
    keys Space
    wait_for "1. THE SCREEN AND THE SELECTION LINE"
    keys Escape
    wait_for "INCOME AMOUNTS - MENU 2"
    expect_row "menu 2 after help" 1 "$command_line"
  fi

  # EN: the record goes on through KVSCALCS to KVSTOTL, with calc_return_menu "".
  keys e n
  wait_file "$work/done"
  check "exit status" "0" "$(cat "$work/status")"
  check "terminal modes restored" "$(cat "$work/before")" "$(cat "$work/after")"
  if [ -e "$work/handed.json" ]; then
    check "handed with an empty return menu" "" "$(json "$work/handed.json" 'r["calc_return_menu"]')"
    check "dates handed on" "07-01-93 12-31-93" "$(json "$work/handed.json" 'r["answers"][7] + " " + r["answers"][8]')"
    check "item 3 handed on" "Y" "$(json "$work/handed.json" 'r["answers"][3]')"
    check "count handed on" "3" "$(json "$work/handed.json" 'int(r["item_amounts"][26])')"
    check "medical from the worksheet" "5200" "$(json "$work/handed.json" 'int(r["item_amounts"][32])')"
    check "withholding carried" "1200" "$(json "$work/handed.json" 'int(r["item_amounts"][37])')"
    check "nj_started set" "1" "$(json "$work/handed.json" 'int(r["nj_started"])')"
    check "tax computed" "1" "$(json "$work/handed.json" 'int(r["item_amounts"][67] > 0)')"
  else
    fail "no record reached KVSTOTL"
  fi
fi

# 2. A later visit: the carry question first; N keeps every NJ item.
python3 - "$work/first.json" "$work/later.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
r["nj_started"] = 1
r["answers"][6] = "TYPED"
json.dump(r, open(sys.argv[2], "w"))
PY
cp "$work/later.json" "$work/eof.json"
cp "$work/later.json" "$work/pipe.json"
start "$work/later.json"
if wait_for "Do you want to carry Federal data"; then
  expect_row "carry question" 1 "Do you want to carry Federal data to (*) designated items in NJ program? (Y/N)"
  expect_cursor "cursor after the question" "78 0"
  keys n
  expect_row "county kept" 8 "$(dots 'County/municipality code *' 64)|06|TYPED"
fi

# 3. KVSCALCS missing: the wait box, the message on row 17, a key brings the menu back.
rm "$programs/KVSCALCS"
keys - 
expect_row "menu 4 by PR" 2 "$(printf '═%.0s' $(seq 11)) NEW JERSEY TAX: HOMESTEAD PROPERTY TAX REBATE - MENU 4 $(printf '═%.0s' $(seq 12))"
keys c a
if wait_for "THIS SECTION IS NOT AVAILABLE ON DISK - PRESS ANY KEY"; then
  check "wait box" "         WAIT ONE MOMENT, PLEASE        " "$(screen | sed -n 12p | cut -c21-60)"
  expect_row "not-available row" 17 "             THIS SECTION IS NOT AVAILABLE ON DISK - PRESS ANY KEY"
  keys x
  expect_row "menu 4 again" 17 "$(dots 'Number of days as tenant - Sched HR-A, Part II' 64)|60|          0"
fi
ln -s "$bin/KVSCALCS" "$programs/KVSCALCS"

# 4. End of input: the report, then KVSSTOR saves the client; no key is waited for.
(cd "$work" && KVS_RECORD="$work/eof.json" KVS_PROGRAMS="$programs" timeout 20 "$bin/KVSENTRY" </dev/null >eof.out 2>&1)
check "end of input reported" "1" "$(grep -c 'unrecoverable error < 62 > on line < 1110 > has occured in \[KVSENTRY\]' "$work/eof.out")"
check "end of input saves the client" "1" "$(ls "$work"/KVDEMO01.JSN 2>/dev/null | wc -l)"

# 5. A piped run: keys byte by byte, the same screen as an ANSI stream.
rm -f "$work/handed.json"
(cd "$work" && printf 'n0399' | KVS_RECORD="$work/pipe.json" KVS_PROGRAMS="$programs" timeout 20 "$bin/KVSENTRY" >pipe.out 2>&1)
check "piped run reaches KVSTOTL" "N" "$(json "$work/handed.json" 'r["answers"][3]' 2>/dev/null)"
check "piped screen" "1" "$(grep -c 'BASIC INFORMATION - MENU 1' "$work/pipe.out")"

# 6. A shutdown while the operator works: the entries reach KVSSTOR, the terminal's
#    modes are put back.
cp "$work/pipe.json" "$work/term.json"
rm -f "$work/KVDEMO01.JSN"
start "$work/term.json"
if wait_for "Do you want to carry Federal data"; then
  keys n
  wait_for "BASIC INFORMATION - MENU 1"
  keys 0 2
  expect_row "item 2 toggled before the shutdown" 4 "$(dots 'Is federal extension attached? *' 64)|02|Y"
  pid=$(pgrep -f "^$programs/KVSENTRY" | head -n 1)
  kill -TERM "$pid"
  wait_file "$work/done"
  check "terminal modes restored after SIGTERM" "$(cat "$work/before")" "$(cat "$work/after")"
  check "shutdown saves the entries" "Y 0" "$(json "$work/KVDEMO01.JSN" 'r["answers"][2] + " " + str(int(r["save_return_flag"]))' 2>/dev/null)"
fi

finish
