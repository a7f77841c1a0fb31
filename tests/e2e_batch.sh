#!/usr/bin/env bash
# A batch print in a real terminal (tmux, 80 by 25): two clients computed (EN) and
# saved, both marked in the client list (Space), printed with F8 to a PDF file each in a
# folder chosen once; the summary names each client with what it printed, each PDF holds
# its client's forms, and each client's file gains its printed status and nothing else.
#
#   e2e_batch.sh BIN-DIR DEMO-DIR
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-batch
for program in KVSMAIN KVSENTRY KVSCALCS KVSTOTL KVSOUT KVSPRINT KVSSTOR KVSPDF; do
  if [ ! -x "$bin/$program" ]; then
    echo "SKIP: $program is not built"
    exit 77
  fi
done
command -v pdftotext >/dev/null || { echo "SKIP: pdftotext is not installed"; exit 77; }

give_up() {
  echo "$passes passed, $failures failed (stopped early)"
  exit 1
}

cp "$demo/client.json" "$work/KVDEMO01.JSN"
sed 's/"client_code": *"DEMO01"/"client_code": "OTHER1"/' "$demo/client.json" >"$work/KVOTHER1.JSN"
for file in KVSHELPF.HEL KVSFIRM.DTA LASER; do cp -r "$demo/$file" "$work/"; done
mkdir "$work/pdfs"
tmux_ new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work' && KVS_PROGRAMS='$bin' KVS_PRINTER='$work/printed.prn' '$bin/KVSMAIN' KVDEMO01.JSN; echo \$? >status; touch done; exec bash --norc"

# compute: the client on hand through the entry program's EN to the results, then 9
# saves it and stays.
compute() {
  keys 1
  wait_for "Do you want to carry Federal data" || give_up
  keys y
  wait_for "BASIC INFORMATION - MENU 1" || give_up
  keys E N
  wait_for "Press any key for the main menu" || give_up
  keys x
  wait_for "Selection (1-9):" || give_up
  keys 9
  wait_for "Client data saved to" 14 || give_up
}

# 1. Both clients computed and saved.
wait_for "Selection (1-9):" || give_up
compute
keys 6
wait_for "KVS TAX SUITE - OPEN A CLIENT" 1 || give_up
keys O T H E R 1 Enter
wait_for "Client OTHER1 opened" 14 || give_up
compute
check "computed, in the list's file" "1" "$(grep -c '"suite_computed"' "$work/KVOTHER1.JSN")"
before=$(grep -v '"suite_' "$work/KVDEMO01.JSN" | md5sum)

# 2. Both marked and printed to a PDF file each in pdfs/.
keys 6
wait_for "KVS TAX SUITE - OPEN A CLIENT" 1 || give_up
check "the list says computed" "yes" "$(row 5 | cut -c43-46 | tr -d ' ')"
keys Up Space Space  # from the client on hand (the last) to the first, then both marked
wait_for "2 marked (+)" 19 || give_up
check "marks shown" "+ +" "$(row 5 | cut -c2) $(row 6 | cut -c2)"
keys F8
wait_for "Print 2 clients to (P)rinter or (D) a PDF file each, Esc goes back [D]:" 21 || give_up
keys d
wait_for "Folder for the PDF files (Enter: this folder):" 21 || give_up
keys p d f s Enter
wait_for "The batch print has ended:" 4 || give_up
# Each with its own flagged forms: the demo client's return and vouchers.
check "first client's line" "     KVDEMO01.JSN   NJ-1040, vouchers: 4 pages to pdfs/KVDEMO01.pdf" "$(row 6)"
check "second client's PDF named" "1" "$(row 7 | grep -c 'KVOTHER1.JSN.*to pdfs/KVOTHER1.pdf')"
for code in DEMO01 OTHER1; do
  pdftotext -layout -fixed 7.2 "$work/pdfs/KV$code.pdf" "$work/$code.txt"
  check "KV$code.pdf holds its own forms" "4" "$(grep -c "\[$code\]" "$work/$code.txt")"
  check "KV$code.JSN marked printed" "1" "$(grep -c '"suite_printed": ".* PDF pdfs/KV'$code'.pdf"' "$work/KV$code.JSN")"
done
check "nothing else of the file changed" "$before" "$(grep -v '"suite_' "$work/KVDEMO01.JSN" | md5sum)"
check "nothing went to the printer" "no" "$([ -s "$work/printed.prn" ] && echo yes || echo no)"
keys x
wait_for "Selection (1-9):" || give_up
check "the client on hand is back" "Client file: KVOTHER1.JSN" "$(row 4)"
keys 6
wait_for "KVS TAX SUITE - OPEN A CLIENT" 1 || give_up
check "the list shows where it was printed" "1" "$(row 5 | grep -c '[0-9][0-9]-[0-9][0-9] PDF')"
keys Escape
wait_for "Selection (1-9):" || give_up
keys 3
wait_file "$work/done" || give_up
check "saved and quit" "0" "$(cat "$work/status")"

finish
