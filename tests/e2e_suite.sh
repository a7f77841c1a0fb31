#!/usr/bin/env bash
# A client's whole road through the suite in a real terminal (tmux, 80 by 25): a new
# client made in KVSMAIN, a resident return entered in KVSENTRY (its first visit, so no
# carry question), CA to the calculation and back to the same menu, EN to the results,
# the forms printed to a file through KVSOUT and KVSPRINT, the client saved; then the
# same client opened again: a later visit asks the carry question and shows what was
# entered. Then the terminal closed in the middle of an entry (the entry reaches the
# client's file through KVSSTOR), unsaved work in the record file kept when the client
# is opened again, and another client's unsaved work never overwritten. Skips (status 77) while the entry or the print program is not built.
#
#   e2e_suite.sh BIN-DIR DEMO-DIR
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-suite
require_programs KVSMAIN KVSENTRY KVSCALCS KVSTOTL KVSOUT KVSPRINT KVSSTOR

# The road stops at the first screen that does not come.
give_up() {
  echo "$passes passed, $failures failed (the road stopped early)"
  exit 1
}

# The files the programs look for in the current directory: the demo's, or a firm file
# of one blank record when the demo has none.
for file in KVSHELPF.HEL KVSFIRM.DTA; do
  [ -e "$demo/$file" ] && cp "$demo/$file" "$work/"
done
[ -d "$demo/LASER" ] && cp -r "$demo/LASER" "$work/"
[ -e "$work/KVSFIRM.DTA" ] || printf '%209s' '' >"$work/KVSFIRM.DTA"

start() {  # start ARGS...: KVSMAIN in a fresh pane, in the work directory
  tmux_ kill-server >/dev/null 2>&1
  rm -f "$work/done"
  tmux_ new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && stty -g >before && KVS_PROGRAMS='$bin' KVS_PRINTER='$work/printed.prn' '$bin/KVSMAIN' $*; echo \$? >status; stty -g >after; touch done; sleep 60"
}

# 1. No record file yet: KVSMAIN asks for a new empty client.
start
wait_for "New client code" || give_up
keys NJROAD Enter
wait_for "CLIENT INFORMATION" || give_up
wait_for "Type Last name:" 21 || give_up
keys DOE Enter
wait_for "Type First name:" 21 || give_up
keys JANE Enter
for _ in 1 2 3 4 5 6 7 8; do keys Enter; done
wait_for "Filing status (1-5):" 21 || give_up
keys 1
for _ in 1 2 3 4 5 6 7 8; do keys Enter; done
wait_for "Field to change" 20 || give_up
keys Enter
wait_for "Selection (1-9):" || give_up
check "new client's file" "Client file: KVNJROAD.JSN" "$(row 4)"
check "new client's name" "DOE, JANE" "$(row 3)"
check "not saved yet" "New client NJROAD: not saved yet" "$(row 14)"

# 2. Data entry: the first visit carries without a question and shows menu 1.
keys 1
wait_for "BASIC INFORMATION - MENU 1" || give_up
check "no carry question on the first visit" "0" "$(screen | grep -c 'carry Federal data')"
check "first visit answers" "Do you want to file a Nonresident NJ return?....................|01|N" "$(row 3)"
keys +
wait_for "INCOME AMOUNTS - MENU 2" || give_up
keys 11
wait_for "Enter Wages, salaries" || give_up
keys 50000 Enter
wait_for "|11|     50,000" || give_up
keys +
wait_for "PAYMENTS, CREDITS, & OTHER DATA - MENU 3" || give_up
keys 37
wait_for "Enter NJ income tax withheld" || give_up
keys 2000 Enter
wait_for "|37|      2,000" || give_up

# 3. CA: the calculation's summary, then back to the same menu.
keys ca
wait_for "Press any key when thru" || give_up
check "summary title" "                           NEW JERSEY CALCULATIONS" "$(row 1)"
check "summary tax" "            REGULAR NEW JERSEY TAX ....................|       1,530" "$(row 11)"
check "summary refund" "            REFUND ....................................|         470" "$(row 19)"
keys x
wait_for "PAYMENTS, CREDITS, & OTHER DATA - MENU 3" || give_up
check "back on menu 3 with the entry kept" "1" "$(screen | grep -cF '|37|      2,000')"

# 4. EN: the results, then the main menu.
keys en
wait_for "Press any key for the main menu" || give_up
check "results title" "                      KVS TAX SUITE - NEW JERSEY RESULTS" "$(row 1)"
check "results client" "DOE, JANE" "$(row 3)"
check "results tax" "     REGULAR NEW JERSEY TAX                            1,530" "$(row 13)"
check "results overpayment" "     OVERPAYMENT                                         470" "$(row 18)"
check "results refund" "     REFUND                                              470" "$(row 21)"
keys x
wait_for "Selection (1-9):" || give_up

# 5. Printing to a file on a line printer, one copy of the return, forward.
keys 2
wait_for "Copies of Form NJ-1040 (0-9)" || give_up
keys 1
wait_for "Copies of Schedules NJ-ABC" || give_up
keys 0
wait_for "Copies of the NJ estimate vouchers" || give_up
keys 0
wait_for "Printer: (L)aser" || give_up
keys p
wait_for "Page order:" || give_up
keys f
wait_for "Collation:" || give_up
keys u
wait_for "The print run has ended." || give_up
check "printer output named" "     Printer output: $work/printed.prn" "$(row 13)"
check "printed the return's first page" "1" "$(grep -c '^NJ1040-1 \[NJROAD\]' "$work/printed.prn")"
check "printed the return's second page" "1" "$(grep -c 'NJ1040-2 \[NJROAD\]' "$work/printed.prn")"
check "printed the name" "1" "$(grep -c 'DOE, JANE' "$work/printed.prn")"
check "printed the wages" "yes" "$(grep -q ' 50,000' "$work/printed.prn" && echo yes)"
check "nothing else printed" "0" "$(grep -c 'NJ-ABC \[\|NJEST-1 \[' "$work/printed.prn")"
keys x
wait_for "Selection (1-9):" || give_up

# 6. Save and quit.
keys 3
wait_file "$work/done" || give_up
check "exit status" "0" "$(cat "$work/status")"
check "terminal modes restored" "$(cat "$work/before")" "$(cat "$work/after")"
check "client file written" "1" "$(grep -c '"client_code": "NJROAD"' "$work/KVNJROAD.JSN")"
check "client file private" "600" "$(stat -c %a "$work/KVNJROAD.JSN")"
check "client file holds the tax" "1" "$(tr -d ' \n' <"$work/KVNJROAD.JSN" | grep -c '"state_summary":\[50000,1000,0,49000,1530,')"

# 7. The same client again: a later visit asks the carry question; N keeps every item.
start KVNJROAD.JSN
wait_for "Selection (1-9):" || give_up
check "reopened client" "Client file: KVNJROAD.JSN" "$(row 4)"
keys 1
wait_for "Do you want to carry Federal data to (*) designated items in NJ program? (Y/N)" || give_up
keys n
wait_for "BASIC INFORMATION - MENU 1" || give_up
keys +
wait_for "INCOME AMOUNTS - MENU 2" || give_up
check "wages kept" "Wages, salaries, tips, and other employee compensation *........|11|     50,000" "$(row 3)"
keys en
wait_for "Press any key for the main menu" || give_up
check "results again" "     REGULAR NEW JERSEY TAX                            1,530" "$(row 13)"
keys x
wait_for "Selection (1-9):" || give_up
keys 3
wait_file "$work/done" || give_up
check "second exit status" "0" "$(cat "$work/status")"
check "terminal modes restored again" "$(cat "$work/before")" "$(cat "$work/after")"

# 8. The terminal closed in the middle of an entry: the hang-up takes the record through
# the report and KVSSTOR to the client's file.
start KVNJROAD.JSN
wait_for "Selection (1-9):" || give_up
to_income_menu
keys 12
wait_for "Enter Taxable interest" || give_up
keys 321 Enter
wait_for "|12|        321" || give_up
keys 14
wait_for "Enter Dividends" || give_up
keys 55
tmux_ kill-server
flat() { tr -d ' \n' <"$1"; }  # a record file on one line, without blanks
for _ in $(seq 100); do
  flat "$work/KVNJROAD.JSN" | grep -q '"item_amounts":\[0,50000,321,' && break
  sleep 0.05
done
check "a closed terminal saves the entry" "1" \
  "$(flat "$work/KVNJROAD.JSN" | grep -c '"item_amounts":\[0,50000,321,')"
check "saved through KVSSTOR" "1" "$(flat "$work/KVNJROAD.JSN" | grep -c '"save_return_flag":0')"

# 9. Work that did not reach the client's file (here: the record file edited as a
# session left it) is kept when the client is opened again, with a notice.
gap='[[:space:]]*'
tr -d '\n' <"$work/KVNJROAD.JSN" |
  sed -E "s/(\"item_amounts\": \\[)${gap}0,${gap}50000,${gap}321,/\\1 0, 50000, 654,/" \
    >"$work/KVSRETRN.JSON"
check "record file differs" "1" \
  "$(flat "$work/KVSRETRN.JSON" | grep -c '"item_amounts":\[0,50000,654,')"
start KVNJROAD.JSN
wait_for "Selection (1-9):" || give_up
check "unsaved work notice" \
  "Kept from the last time this client was open, not saved yet:" "$(row 14)"
check "unsaved work notice, what changed" "what changed is not known. 3 saves them" "$(row 15)"
keys 3
wait_file "$work/done" || give_up
check "kept work saved" "1" "$(flat "$work/KVNJROAD.JSN" | grep -c '"item_amounts":\[0,50000,654,')"

# 10. The record file holds another client's unsaved work: opening a client is refused
# with one line, and the work stays where it is.
sed 's/"client_code": "NJROAD"/"client_code": "NJOTHER"/' "$work/KVNJROAD.JSN" \
  >"$work/KVSRETRN.JSON"
check "another client in the record file" "1" \
  "$(grep -c '"client_code": "NJOTHER"' "$work/KVSRETRN.JSON")"
(cd "$work" && KVS_PROGRAMS="$bin" "$bin/KVSMAIN" KVNJROAD.JSN </dev/null >/dev/null 2>"$work/err")
check "another client's work: status" "2" "$?"
check "another client's work: message" "1" \
  "$(grep -c 'holds changes to KVNJOTHER.JSN that were not saved' "$work/err")"
check "another client's work kept" "1" "$(grep -c '"client_code": "NJOTHER"' "$work/KVSRETRN.JSON")"

finish
