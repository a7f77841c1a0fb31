#!/usr/bin/env bash
# A new client typed from nothing in a real terminal (tmux, 80 by 25): KVSMAIN with no
# record file asks for a code, a code that exists already is refused and asked for
# again in place (the keys after it never reach the menu), the client information
# screen is walked through (no filing status by default), the Federal figures are
# typed, and the entry program's first visit carries them into the New Jersey items.
# Skips (status 77) while the entry program is not built.
#
#   e2e_new_client.sh BIN-DIR DEMO-DIR
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-new-client
require_programs KVSMAIN KVSENTRY KVSSTOR

give_up() {
  echo "$passes passed, $failures failed (the road stopped early)"
  exit 1
}

start() {  # KVSMAIN in a fresh pane, in the work directory
  tmux_ kill-server >/dev/null 2>&1
  tmux_ new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && KVS_PROGRAMS='$bin' '$bin/KVSMAIN' $*; sleep 60"
}

# An existing client whose code is retyped, to be refused.
printf '{"client_code": "OLD1", "client_title": "OLD CLIENT", "filing_status": 1}' >"$work/KVOLD1.JSN"

# 1. The code: OLD1 is refused in place; the 1 and Enter typed after it are no menu
#    choice (no entry program starts) but the next code.
start
wait_for "New client code" || give_up
keys OLD1 Enter
wait_for "exists already" 22 || give_up
check "asked again in place" "New client code (1 to 8 letters or digits, Enter alone goes back):" "$(row 21)"
keys 1
settle
check "the 1 is typed into the code" "New client code (1 to 8 letters or digits, Enter alone goes back): 1" "$(row 21)"
keys BSpace NJNEW Enter

# 2. The information screen, field by field.
wait_for "KVS TAX SUITE - CLIENT INFORMATION" 1 || give_up
wait_for "Type Last name:" 21 || give_up
keys ROE Enter
wait_for "Type First name:" 21 || give_up
keys RICHARD Enter
keys ROE Enter MARY Enter 111-22-3333 Enter 444-55-6666 Enter
wait_for "Type Street address:" 21 || give_up
keys "1 MAIN ST" Enter "TRENTON NJ 08608" Enter
wait_for "Type County/muni. code:" 21 || give_up
keys 1102 Enter Enter
wait_for "Filing status (1-5):" 21 || give_up
keys Enter  # no default: refused
settle
check "no filing status by default" "Filing status (1-5):" "$(row 21)"
keys 2
wait_for "Enter Taxpayer's age:" 21 || give_up
keys 66 Enter 64 Enter n n 1 Enter 0 Enter y y
wait_for "Field to change (1-19), Enter alone leaves:" 20 || give_up
check "filing status by name" "11 Filing status        Married filing jointly" "$(row 12)"
check "ages" "12 Taxpayer's age       66              13 Spouse's age         64" "$(row 13)"
keys Enter
wait_for "Selection (1-9):" 20 || give_up
check "the client's name" "ROE, RICHARD" "$(row 3 | cut -c1-12)"
check "not saved yet" "New client NJNEW: not saved yet" "$(row 14)"

# 3. The Federal figures: wages, dividends and the NJ estimated payments.
keys 8
wait_for "KVS TAX SUITE - FEDERAL FIGURES" 1 || give_up
keys 1 Enter
wait_for "Enter Wages, salaries, tips:" 21 || give_up
keys 52000 Enter 4 Enter 300+150 Enter 17 Enter 1200 Enter
wait_for "NJ estimated payments          1,200" || give_up
check "wages shown" " 1 Wages, salaries, tips         52,000" "$(row 5 | cut -c1-39)"
check "dividends shown" " 4 Dividends                        450" "$(row 8 | cut -c1-39)"
keys Enter
wait_for "Selection (1-9):" 20 || give_up

# 4. The entry program's first visit carries the figures without a question.
keys 1
wait_for "BASIC INFORMATION - MENU 1" || give_up
check "no carry question on the first visit" "0" "$(screen | grep -c 'carry Federal data')"
check "county carried" "1" "$(screen | grep -c '|06|1102')"
check "the spouse is not blind" "1" "$(screen | grep -cE '\|05\|N')"
keys +
wait_for "INCOME AMOUNTS - MENU 2" || give_up
check "wages carried to item 11" "1" "$(screen | grep -cF '|11|     52,000')"
check "dividends carried to item 14" "1" "$(screen | grep -cF '|14|        450')"
keys +
wait_for "PAYMENTS, CREDITS, & OTHER DATA - MENU 3" || give_up
check "estimated payments carried to item 38" "1" "$(screen | grep -cF '|38|      1,200')"

finish
