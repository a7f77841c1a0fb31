#!/usr/bin/env bash
# A preparer's day in a real terminal (tmux, 80 by 25) in one client folder set up as
# the demo sets it up: the demo client opened, data entered on all four menus (Schedule
# B, the estimate data, the nonresident screen), CA and back, EN to the results; its
# forms printed with the defaults the calculation flags (each flagged form in the
# printed bytes), then to a PDF file; a second window on the same folder refused while
# the first holds it; save and quit. Then a new client typed from nothing (information
# and Federal screens, its first visit carrying), the demo client opened again from the
# list, and a road killed with SIGKILL that leaves no lock behind it.
#
#   e2e_day.sh BIN-DIR DEMO-DIR
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-day
require_programs KVSMAIN KVSENTRY KVSCALCS KVSTOTL KVSOUT KVSPRINT KVSSTOR KVSPDF
command -v pdftotext >/dev/null || { echo "SKIP: pdftotext is not installed"; exit 77; }
command -v flock >/dev/null || { echo "SKIP: flock is not installed"; exit 77; }

give_up() {
  echo "$passes passed, $failures failed (the day stopped early)"
  exit 1
}

# The folder as the demo leaves it: the client, its worksheet, the help, firm and form
# image files.
cp "$demo/client.json" "$work/KVDEMO01.JSN"
chmod 600 "$work/KVDEMO01.JSN"
for file in KVSHELPF.HEL KVSFIRM.DTA LASER KVDEMO01.A; do cp -r "$demo/$file" "$work/"; done

free() { flock -n "$1" true && echo free || echo held; }  # free LOCK-FILE

# 1. The demo client: a later visit, so the carry question; Y keeps its figures.
start_in_shell KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
check "demo client" "Client file: KVDEMO01.JSN" "$(row 4)"
keys 1
wait_for "Do you want to carry Federal data" || give_up
keys y
wait_for "BASIC INFORMATION - MENU 1" || give_up

# 2. Menu 2 and a Schedule B line; Escape and Ctrl-U in the amounts.
keys +
wait_for "INCOME AMOUNTS - MENU 2" || give_up
keys 16
wait_for "Do you want to use NJ Schedule B? (Y/N)" || give_up
keys y
wait_for "INCOME FROM DISPOSITION OF PROPERTY (NJ SCHED B)" || give_up
keys 01
wait_for "Type description:" || give_up
keys "XYZ STOCK" Enter
wait_for "Type date acquired" || give_up
keys 010120 Enter
wait_for "Type date sold" || give_up
keys 063025 Enter
wait_for "Enter Gross sales price:" || give_up
keys 5000 Enter
wait_for "Enter Cost or other basis:" || give_up
keys 3000 Enter
wait_for "|      5,000|      3,000|      2,000" 3 || give_up
keys 06
wait_for "Enter Capital gain distributions:" || give_up
keys 999 C-u 250 Enter
wait_for "|06|        250" 8 || give_up
keys 07
wait_for "Enter Other net gains:" || give_up
keys 12345 Escape
wait_for "Make a selection, Please:" 20 || give_up
check "Escape keeps the amount" "Other net gains.................................................|07|          0" "$(row 9)"
keys en
wait_for "INCOME AMOUNTS - MENU 2" || give_up
check "Schedule B's total on menu 2" \
  "Net gains or income from disposition of property (NJ Sch-B) *...|16|      2,250" "$(row 8)"

# 3. Menu 3: the estimate data and the nonresident screen, there and back.
keys 20
wait_for "Do you want to use NJ Schedule C? (Y/N)" || give_up
keys n
wait_for "Enter Rent, royalty" 21 || give_up
keys 1200 Enter
wait_for "|20|      1,200" 12 || give_up
keys +
wait_for "PAYMENTS, CREDITS, & OTHER DATA - MENU 3" || give_up
keys 44
wait_for "ESTIMATE DATA" || give_up
keys en
wait_for "PAYMENTS, CREDITS, & OTHER DATA - MENU 3" || give_up
keys 45
wait_for "NONRESIDENT DATA (FOR FORM NJ-1040NR)" || give_up
keys 99
wait_for "PAYMENTS, CREDITS, & OTHER DATA - MENU 3" || give_up

# 4. Menu 4, then CA and back to the same menu, then EN to the results.
keys +
wait_for "HOMESTEAD PROPERTY TAX REBATE - MENU 4" || give_up
keys 55
wait_for "Enter Total property taxes paid" || give_up
keys 4500 Enter
wait_for "|55|      4,500" || give_up
keys ca
wait_for "Press any key when thru" || give_up
forms="Form NJ-1040, Schedule A-B-C, NJ Estimates"
check "calculation's forms" "NJ forms required..: $forms" "$(row 4)"
check "calculation's gross income" "            New Jersey Gross income ...................|      74,100" "$(row 5)"
keys x
wait_for "HOMESTEAD PROPERTY TAX REBATE - MENU 4" || give_up
keys en
wait_for "Press any key for the main menu" || give_up
check "results' forms" "     NJ forms required: $forms" "$(row 5)"
check "results' balance due" "     BALANCE DUE                                           4" "$(row 18)"
keys x
wait_for "Selection (1-9):" || give_up

# 5. Print with every default: the forms the calculation flagged, on the client's laser
# printer.
keys 2
wait_for "Copies of Form NJ-1040 (0-9) ................. [1]:" || give_up
keys Enter
wait_for "Copies of Schedules NJ-ABC" 6 || give_up
check "NJ-ABC offered" "Copies of Schedules NJ-ABC (0-9) ............. [1]:" "$(row 6)"
keys Enter
wait_for "Copies of the NJ estimate vouchers (0-9) ..... [1]:" 7 || give_up
keys Enter Enter Enter Enter
wait_for "The print run has ended." 12 || give_up
check "return printed" "     Form NJ-1040 ........... 1 copy of 2 pages" "$(row 15)"
check "NJ-ABC printed" "     Schedules NJ-ABC ....... 1 copy of 1 page" "$(row 16)"
check "vouchers printed" "     NJ estimate vouchers ... 1 copy of 2 pages" "$(row 17)"
check "pages in all" "     5 pages in all" "$(row 18)"
for image in LNJ10401 LNJ10402 LNJABC LNJEST-1 LNJEST-2; do
  check "printed bytes hold $image" "1" "$(grep -ac "\[$image form image" "$work/printed.prn")"
done
check "five pages printed" "5" "$(tr -cd '\f' <"$work/printed.prn" | wc -c)"
check "the gross income printed" "yes" "$(grep -aq ' 74,100' "$work/printed.prn" && echo yes)"
keys x
wait_for "Selection (1-9):" || give_up

# 6. The same forms to a PDF file, the name proposed.
keys 2
wait_for "Copies of Form NJ-1040 (0-9)" || give_up
keys Enter Enter Enter d
wait_for "PDF file name [KVDEMO01.pdf]:" 12 || give_up
keys Enter
wait_for "Page order:" 10 || give_up
check "PDF name taken" "PDF file name [KVDEMO01.pdf]: KVDEMO01.pdf" "$(row 12)"
check "PDF as the printer output" "Printer output: KVDEMO01.pdf" "$(row 13)"
keys Enter Enter
wait_for "The print run has ended." 12 || give_up
check "PDF named" "     PDF file: KVDEMO01.pdf" "$(row 13)"
check "pages in the PDF" "     5 pages in the file" "$(row 18)"
pdftotext -layout -fixed 7.2 "$work/KVDEMO01.pdf" "$work/pdf.txt"
# The line printer's pages, each under its title, in the client's (reverse) order.
check "PDF holds each flagged form" "NJEST-1 NJEST-2 NJ-ABC NJ1040-2 NJ1040-1" \
  "$(grep -o '[A-Z0-9-]* \[DEMO01\]' "$work/pdf.txt" | awk '{print $1}' | paste -sd' ')"
keys x
wait_for "Selection (1-9):" || give_up

# 7. A second window on the folder while the first holds it: told who holds it, and
# ended at once with status 2.
holder=$(road_pid)
tmux_ new-window -d -t "$session" -n second \
  "cd '$work' && KVS_PROGRAMS='$bin' '$bin/KVSMAIN' KVDEMO01.JSN; echo \$? >second.status; sleep 60"
second() { tmux_ capture-pane -p -t "$session:second" 2>/dev/null; }
wait_file "$work/second.status" && check "second window's status" "2" "$(cat "$work/second.status")"
check "second window told who holds the folder" "1" \
  "$(tmux_ capture-pane -J -p -t "$session:second" | grep -c "in use by process $holder on /dev/pts/")"

# 8. Save and quit: the day's entries in the client's file, the last word on the shell's
# screen.
keys 3
wait_file "$work/done" || give_up
check "exit status" "0" "$(cat "$work/status")"
check "Schedule B saved" "1" "$(grep -c '"XYZ STOCK' "$work/KVDEMO01.JSN")"
wait_for "KVSMAIN: client data saved to KVDEMO01.JSN" || give_up
check "locks free after the road" "free free" \
  "$(free "$work/.kvslocks/KVSRETRN.JSON.LCK") $(free "$work/.kvslocks/KVDEMO01.LCK")"
check "no lock file among the clients" "0" "$(find "$work" -maxdepth 1 -name '*.LCK' | wc -l)"

# 9. A new client from nothing: the information screen (the filing status names whole),
# the Federal figures, and the first visit carrying them without a question.
start_in_shell KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
keys 5
wait_for "New client code" || give_up
keys NEWONE Enter
wait_for "Type Last name:" 21 || give_up
keys SMITH Enter ANN Enter Enter Enter 222-33-4444 Enter Enter "5 ELM ST" Enter \
  "NEWARK NJ 07102" Enter 0714 Enter Enter
wait_for "Filing status (1-5):" 21 || give_up
check "status names, first row" "1 Single, 2 Married filing jointly, 3 Married filing separately," "$(row 22)"
check "status names, second row" "4 Head of household, 5 Qualifying widow(er)" "$(row 23)"
keys 1
wait_for "Enter Taxpayer's age:" 21 || give_up
check "status names cleared" "" "$(row 22)$(row 23)"
keys 40 Enter Enter Enter Enter 1 Enter Enter Enter Enter
wait_for "Field to change" 20 || give_up
keys Enter
wait_for "New client NEWONE: not saved yet" 14 || give_up
keys 8
wait_for "KVS TAX SUITE - FEDERAL FIGURES" 1 || give_up
keys 1 Enter 42000 Enter
wait_for "42,000" 5 || give_up
keys 16 Enter 1800 Enter
wait_for "1,800" 11 || give_up
keys Enter
wait_for "Selection (1-9):" || give_up
keys 1
wait_for "BASIC INFORMATION - MENU 1" || give_up
check "no carry question on the first visit" "0" "$(screen | grep -c 'carry Federal data')"
keys +
wait_for "INCOME AMOUNTS - MENU 2" || give_up
check "wages carried" "Wages, salaries, tips, and other employee compensation *........|11|     42,000" "$(row 3)"
keys en
wait_for "Press any key for the main menu" || give_up
check "new client's gross income" "     New Jersey Gross income                          42,000" "$(row 7)"
check "new client's refund" "     REFUND                                              850" "$(row 21)"
keys x
wait_for "Selection (1-9):" || give_up

# 10. The demo client again from the list: the new one saved first.
keys 6
wait_for "KVS TAX SUITE - OPEN A CLIENT" 1 || give_up
check "demo client listed" "1" "$(row 5 | grep -c '^  DEMO01   DEMO CLIENT - JOHN & NJ-1040')"
keys DEMO01 Enter
wait_for "Changes to KVNEWONE.JSN not saved" || give_up
keys s
wait_for "Client DEMO01 opened" 14 || give_up
check "new client saved" "1" "$(grep -c '"client_code": "NEWONE"' "$work/KVNEWONE.JSN")"

# 11. The road killed in the entry program: no lock is left, and the client opens again.
keys 1
wait_for "Do you want to carry Federal data" || give_up
keys n
wait_for "BASIC INFORMATION - MENU 1" || give_up
kill -KILL "$(road_pid)"
for _ in $(seq "$e2e_tenths"); do [ -e "$work/done" ] && break; sleep 0.1; done
check "locks free after SIGKILL" "free free" \
  "$(free "$work/.kvslocks/KVSRETRN.JSON.LCK") $(free "$work/.kvslocks/KVDEMO01.LCK")"
start_in_shell KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
check "opened again after the kill" "Client file: KVDEMO01.JSN" "$(row 4)"
keys 3
wait_file "$work/done" || give_up
check "last exit status" "0" "$(cat "$work/status")"

finish
