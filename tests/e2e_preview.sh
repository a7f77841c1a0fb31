#!/usr/bin/env bash
# Drives the print control KVSOUT in a real terminal (tmux, 80 by 25) on the demo client,
# as computed by KVSCALCS: the preview of its pages paged forward and back with nothing
# printed, then two copies on a line printer, and the same two copies to a PDF file,
# whose text (pdftotext) matches the line printer's output page by page.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-preview
command -v pdftotext >/dev/null || { echo "pdftotext is not installed"; exit 77; }

give_up() {  # a screen that does not come stops the script
  echo "$passes passed, $failures failed (stopped early)"
  exit 1
}

# The print run's current directory holds the firm file; the holding files of a run go
# to a temporary folder of its own, to be seen gone.
cp "$demo/KVSFIRM.DTA" "$work/"
mkdir "$work/tmp"

# A program directory: the built print programs, and stand-ins that keep the record
# they are handed (KVSENTRY after the computation, KVSMAIN at the end of a run).
programs_folder KVSCALCS KVSOUT KVSPRINT KVSPDF
recorder "$programs/KVSENTRY" "$programs/KVSMAIN"

# The demo client computed, then set for a line printer, pages forward.
cp "$demo/client.json" "$work/client.json"
(cd "$work" && printf 'x' | KVS_RECORD="$work/client.json" KVS_PROGRAMS="$programs" "$programs/KVSCALCS" >/dev/null 2>&1)
sed -e 's/"printer_type": "LASER"/"printer_type": "LINE"/' -e 's/"page_order": "F"/"page_order": "FORWARD"/' \
  "$work/handed.json" >"$work/computed.json"
check "computed demo client" "1" "$(grep -c '"printer_type": "LINE"' "$work/computed.json")"

start() {  # a fresh pane running KVSOUT on a copy of the computed client
  tmux_ kill-server >/dev/null 2>&1
  rm -f "$work/handed.json"
  cp "$work/computed.json" "$work/record.json"
  tmux_ new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && TMPDIR='$work/tmp' KVS_RECORD='$work/record.json' KVS_PROGRAMS='$programs' KVS_PRINTER='$work/line.prn' '$programs/KVSOUT' 2>err; sleep 60"
}
status_row() { row 25; }
# Lines 1 to 24 of page P of the printer file, without CR and trailing blanks.
prn_rows() { awk -v RS='\f' -v p="$2" 'NR == p { n = split($0, l, "\r\n"); for (i = 1; i <= 24; i++) { s = (i <= n ? l[i] : ""); sub(/ +$/, "", s); print s } }' "$1"; }
screen_rows() { screen | sed -n 1,24p | sed 's/[[:space:]]*$//'; }

# 1. The preview: V at the first question, the pages on the screen, nothing printed.
start
wait_for "Copies of Form NJ-1040 (0-9)" || give_up
keys v
wait_for "Page 1 of 4" 25
check "preview status" "NJ-1040 p.1 | Page 1 of 4 | Lines 1-24 of 62 | PgDn PgUp N P Home End Esc" "$(status_row)"
check "preview first row" "NJ1040-1 [DEMO01]" "$(row 1)"
screen_rows >"$work/preview-1a"
keys PgDn
wait_for "Lines 25-48 of 62" 25
screen_rows >"$work/preview-1b"
keys PgDn
wait_for "Lines 49-62 of 62" 25
keys Space
wait_for "NJ-1040 p.2 | Page 2 of 4 | Lines 1-24" 25
check "page 2 first row" "NJ1040-2 [DEMO01]" "$(row 1)"
screen_rows >"$work/preview-2"
keys PgUp
wait_for "NJ-1040 p.1 | Page 1 of 4 | Lines 49-62" 25
keys P
wait_for "NJ-1040 p.1 | Page 1 of 4 | Lines 1-24" 25
check "back to the top of page 1" "NJ1040-1 [DEMO01]" "$(row 1)"
keys N
wait_for "Page 2 of 4" 25
keys End
wait_for "Page 4 of 4" 25
check "last page" "NJEST-2 [DEMO01]" "$(row 1)"
keys Home
wait_for "Page 1 of 4 | Lines 1-24" 25
check "nothing printed by the preview" "no" "$([ -e "$work/line.prn" ] && echo yes || echo no)"
check "no holding file left" "" "$(ls "$work/tmp")"
keys Escape
wait_for "Copies of Form NJ-1040 (0-9)" || give_up
check "back at the print control" "                         KVS TAX SUITE - PRINT CONTROL" "$(row 1)"

# 2. Two copies on the line printer; the pages the preview showed are the ones printed.
keys 2 Enter Enter p f c
wait_for "The print run has ended." || give_up
check "printer output" "     Printer output: $work/line.prn" "$(row 13)"
check "return copies" "     Form NJ-1040 ........... 2 copies of 2 pages" "$(row 15)"
check "vouchers" "     NJ estimate vouchers ... 1 copy of 2 pages" "$(row 16)"
check "pages in all" "     6 pages in all" "$(row 17)"
check "pages printed" "6" "$(tr -cd '\f' <"$work/line.prn" | wc -c)"
check "preview page 1, first screen" "$(prn_rows "$work/line.prn" 1)" "$(cat "$work/preview-1a")"
check "preview page 2, first screen" "$(prn_rows "$work/line.prn" 2)" "$(cat "$work/preview-2")"
keys x
wait_file "$work/handed.json" || give_up
check "the run ended in the record" "1" "$(grep -c '"print_status": 0' "$work/handed.json")"

# 3. The same two copies to a PDF file, with the name proposed.
start
wait_for "Copies of Form NJ-1040 (0-9)" || give_up
keys 2 Enter Enter d
wait_for "PDF file name [KVDEMO01.pdf]:" || give_up
keys Enter f c
wait_for "The print run has ended." || give_up
check "PDF named" "     PDF file: KVDEMO01.pdf" "$(row 13)"
check "pages in the file" "     6 pages in the file" "$(row 17)"
check "no holding file left after the PDF" "" "$(ls "$work/tmp")"
keys x
wait_file "$work/handed.json" || give_up

# The printed text page by page: trailing blanks dropped, at most four empty lines in a
# row (pdftotext gives no more), none at a page's end; the PDF's 5-column margin off.
normal() {  # normal MARGIN LINE-END < text
  awk -v RS='\f' -v margin="$1" -v eol="$2" '
    { print "--- page"
      n = split($0, l, eol); empty = 0
      for (i = 1; i <= n; i++) {
        s = l[i]; sub(/ +$/, "", s)
        if (margin && substr(s, 1, 5) == "     ") s = substr(s, 6)
        if (s == "") { empty++; continue }
        for (k = 0; k < (empty > 4 ? 4 : empty); k++) print ""
        empty = 0; print s
      } }'
}
pdftotext -layout -fixed 7.2 "$work/KVDEMO01.pdf" - | normal 1 $'\n' >"$work/pdf.txt"
normal 0 $'\r\n' <"$work/line.prn" >"$work/prn.txt"
check "PDF pages" "6" "$(grep -c -- '--- page' "$work/pdf.txt")"
check "both copies of the return in the PDF" "2" "$(grep -c '^NJ1040-1 \[DEMO01\]' "$work/pdf.txt")"
check "PDF text matches the line printer" "" "$(diff "$work/prn.txt" "$work/pdf.txt" | head -20)"

finish
