#!/usr/bin/env bash
# Drives the built KVSENTRY in a real terminal (tmux, 80 by 25) through a nonresident
# return: Schedules B and C, the nonresident data with the New Jersey source income,
# the estimate data; CA computes it and comes back to the same menu; EN hands it on
# to the summary program. The record file is checked at the end.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-menus

wait_row() {  # wait_row ROW TEXT: until row ROW reads TEXT (at most 10 s)
  for _ in $(seq 100); do
    [ "$(row "$1")" == "$2" ] && return 0
    sleep 0.1
  done
  echo "FAIL timed out waiting for row $1: [$2]"
  screen
  failures=$((failures + 1))
  return 1
}
# slot FIELD INDEX: element INDEX of the array FIELD in the record file (no commas in
# the texts used here).
slot() {
  tr -d '\n' <"$work/record.json" | sed 's/.*"'"$1"'": *\[\([^]]*\)\].*/\1/' |
    awk -F', *' -v i="$2" '{print $(i + 1)}'
}
field() {  # field NAME: a text field of the record file
  tr -d '\n' <"$work/record.json" | sed 's/.*"'"$1"'": *"\([^"]*\)".*/\1/'
}

programs_folder KVSENTRY KVSCALCS KVSTOTL KVSSTOR KVSMAIN
cp "$demo/client.json" "$work/record.json"  # it opens on menu 1
tmux_ new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work' && stty -g >before && KVS_RECORD='$work/record.json' KVS_PROGRAMS='$programs' '$programs/KVSENTRY'; echo \$? >status; stty -g >after; touch done; sleep 60"

dots() { printf '%*s' "$1" '' | tr ' ' '.'; }  # dots N: N full stops
label64() { printf '%s' "$1"; dots $((64 - ${#1})); }  # a label and its dots in 64 columns
rule55=$(printf '═%.0s' $(seq 55))

# Menu 1, as after a calculation display: item 01 makes the return a nonresident one.
if wait_for "BASIC INFORMATION - MENU 1"; then
  typed "01"
  wait_for "$(label64 'Do you want to file a Nonresident NJ return?')|01|Y"
fi

# Item 16 with Enter at the Schedule question: the Schedule B screen.
typed "16"
if wait_for "Do you want to use NJ Schedule B? (Y/N)"; then
  enter
  if wait_for "INCOME FROM DISPOSITION OF PROPERTY (NJ SCHED B)"; then
    check "schedule B title row" "               INCOME FROM DISPOSITION OF PROPERTY (NJ SCHED B)" "$(row 1)"
    check "schedule B footer" "$rule55 (EN)d or (99) When thru" "$(row 10)"
    typed "01"; wait_for "Type description:"; line "HOUSE"
    wait_for "Type date acquired (e.g. MMDDYY):"; line "010190"
    wait_for "Type date sold (e.g. MMDDYY):"; line "063093"
    wait_for "Enter Gross sales price:"; line "90000"
    wait_for "Enter Cost or other basis:"; line "60000"
    wait_for "|     60,000|     30,000"
    check "schedule B line 1" "01|HOUSE                01-01-90 06-30-93  |     90,000|     60,000|     30,000" "$(row 3)"
    typed "06"; wait_for "Enter Capital gain distributions:"; line "500"
    wait_for "$(label64 'Capital gain distributions')|06|        500"
    typed "EN"
  fi
fi
if wait_for "INCOME AMOUNTS - MENU 2"; then
  check "item 16 holds the schedule B total" \
    "$(label64 'Net gains or income from disposition of property (NJ Sch-B) *')|16|     30,500" \
    "$(row 8)"
fi

# Item 20: the Schedule C screen.
typed "20"
if wait_for "Do you want to use NJ Schedule C? (Y/N)"; then
  typed "y"
  if wait_for "INCOME FROM RENTS, ROYALTIES, ETC. (NJ SCHED C)"; then
    typed "01"; wait_for "Type kind of property:"; line "DUPLEX"
    wait_for "Enter Net rental income:"; line "12000"
    wait_for "Enter Net income from royalties:"; line "-200"
    wait_for "Enter Net income from patents:"; enter
    wait_for "Enter Net income from copyrights:"; enter
    wait_for "01|DUPLEX"
    check "schedule C line 1" "01|DUPLEX                      |     12,000|       -200|          0|          0" "$(row 3)"
    typed "99"
  fi
fi
if wait_for "$(label64 'Rent, royalty, patents, copyright income (NJ Sch-C) *')|20|     11,800"; then
  check "menu 2 title" "INCOME AMOUNTS - MENU 2" "$(row 2 | grep -o 'INCOME AMOUNTS - MENU 2')"
fi

# Item 45 switches to menu 3 and opens the nonresident data; line 01 the source income.
typed "45"
if wait_for "NONRESIDENT DATA (FOR FORM NJ-1040NR)"; then
  typed "01"
  if wait_for "NEW JERSEY SOURCE INCOME AMOUNTS"; then
    check "source income title row" \
      "                       NEW JERSEY SOURCE INCOME AMOUNTS          (99) When thru" "$(row 1)"
    typed "01"; wait_for "Enter Wages, salaries, tips, and other employee compensation *:"
    line "40000"
    wait_for "|01|     40,000"
    typed "06"; wait_for "Enter Net gains"; line "30500"
    wait_for "|06|     30,500"
    typed "14"; wait_for "INVALID SELECTION, TRY AGAIN PLEASE"
    typed "EN"
  fi
  if wait_for "ALLOCATION OF WAGE & SALARY INCOME:"; then
    typed "02"; wait_for "Enter Wages, salaries, tips, etc."; line "50000"
    typed "03"; wait_for "Enter Total days in taxable year:"; line "260"
    typed "04"; wait_for "Enter Non-working days:"; line "0"
    typed "05"; wait_for "Enter Days worked outside New Jersey:"; line "52"
    wait_for "$(label64 '          ALLOCATED SALARY EARNED IN NJ')|  |     40,000"
    typed "06"; wait_for "Type Line number:"; line "15"
    wait_for "Enter amount to be allocated:"; line "999"
    wait_for "Enter allocation percentage as decimal (e.g. 50%=.50):"; line ".5"
    wait_for "x   50.00% ="
    check "business line" "Business allocation...|06|Line no.-15    Amt-       999 x   50.00% =        500" "$(row 11)"
    typed "EN"
  fi
fi
wait_for "PAYMENTS, CREDITS, & OTHER DATA - MENU 3"

# Menu 4: item 46 switches to it; Block, Lot and Qualifier at their positions; item 49.
typed "46"
if wait_for "Type Block (before -):"; then
  line "123"
  wait_for "Type Block (after -):"; line "4"
  wait_for "Type Lot (before -):"; line "7"
  wait_for "Type Lot (after -):"; enter
  wait_for "Type Qualifier (if applicable):"; enter
  wait_row 3 "Homeowner res.....|46|123         -4        7           -"
  typed "49"; wait_row 21 "Designation: (H)omeowner, (T)enant, (B)oth"; typed "t"
  wait_row 6 "$(label64 'Designation: (H)omeowner, (T)enant, (B)oth')|49|T"
fi

# Item 44: the estimate data, installments 2, an estimate amount entered.
typed "44"
if wait_for "ESTIMATE DATA"; then
  typed "03"; wait_for "Enter number of installments to be made (1-4)"
  typed "2"
  wait_row 10 "(03) Number of installments (default=4) ....................................[2]"
  typed "01"; wait_for "Choose one of the following: (0) No estimate produced"
  typed "7"; typed "2"; wait_for "Enter appropriate amount"; line "1234"
  wait_row 6 "(01) Estimate option         -[Estimate amt entered]"
  wait_row 7 "                              [   1,234]"
  typed "EN"
fi

# CA: the calculation display, and back to menu 3.
if wait_for "PAYMENTS, CREDITS, & OTHER DATA - MENU 3"; then
  typed "CA"
  if wait_for "Press any key when thru"; then
    check "computed as a nonresident return" "NJ forms required..: Form NJ-1040NR" \
      "$(row 4 | grep -o 'NJ forms required..: Form NJ-1040NR')"
    typed "x"
    wait_for "PAYMENTS, CREDITS, & OTHER DATA - MENU 3"
    check "no federal question on the way back" "0" "$(screen | grep -c 'carry Federal data')"
  fi
fi

# EN: computed again and handed on to the summary program; the record file is the
# one it was handed.
typed "EN"
if wait_for "KVS TAX SUITE - NEW JERSEY RESULTS"; then
  check "calc_return_menu emptied" "" "$(field calc_return_menu)"
  check "nonresident answer" '"Y"' "$(slot answers 1)"
  check "schedule B line text" '"HOUSE                01-01-90 06-30-93"' "$(slot answers 31)"
  check "schedule B gain" "30000" "$(slot figures 41)"
  check "schedule B total" "30500" "$(slot figures 48)"
  check "item 16" "30500" "$(slot item_amounts 6)"
  check "schedule C kind" '"DUPLEX"' "$(slot answers 26)"
  check "schedule C rents total" "12000" "$(slot figures 81)"
  check "schedule C royalties total" "-200" "$(slot figures 82)"
  check "schedule C total" "11800" "$(slot figures 49)"
  check "item 20" "11800" "$(slot item_amounts 10)"
  check "source wages" "40000" "$(slot figures 1)"
  check "source gains" "30500" "$(slot figures 6)"
  check "allocated wages" "40000" "$(slot figures 27)"
  check "business line number" '"15"' "$(slot answers 13)"
  check "business allocated" "500" "$(slot figures 35)"
  check "installments" "2" "$(slot estimate_figures 43)"
  check "estimate option" "2" "$(slot estimate_figures 22)"
  check "estimate amount" "1234" "$(slot estimate_figures 23)"
  check "block and lot" '"123         -4        7           -                     "' \
    "$(slot answers 15)"
  check "designation" '"T"' "$(slot answers 18)"
  check "nonresident form" "1" "$(tr -d ' \n' <"$work/record.json" | grep -c '"nj_form_code":2')"
  # On to the suite's main menu, which saves the client and ends.
  typed "x"
  if wait_for "KVS TAX SUITE - MAIN MENU"; then
    typed "3"
    wait_file "$work/done"
    check "exit status" "0" "$(cat "$work/status")"
    check "terminal modes restored" "$(cat "$work/before")" "$(cat "$work/after")"
  fi
fi

finish
