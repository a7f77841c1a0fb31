#!/usr/bin/env bash
# Drives the built KVSPRINT in a real terminal (tmux, 80 by 25) on the demo client, as
# computed by KVSCALCS: a print to a file on a laser printer (form images, copies
# command) and on a line printer (page titles), the hand-over to the print control
# KVSOUT, the missing-program screen, a printer that always fails, and the interrupt key.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-print

settled() { settle && screen; }  # the screen once two looks in a row agree
wait_count() {  # wait_count TEXT N: until the screen shows TEXT on N rows (at most 10 s)
  for _ in $(seq 100); do
    [ "$(screen | grep -cF -- "$1")" -ge "$2" ] && break
    sleep 0.1
  done
  settled | grep -cF -- "$1"
}
# Line N (from 1) of page P (from 1) of a printer file, without its CR.
page_line() { awk -v RS='\f' -v p="$2" -v n="$3" 'NR == p { split($0, l, "\r\n"); print l[n] }' "$1"; }
page_count() { tr -cd '\f' <"$1" | wc -c; }  # pages ended by a form feed
page_lines() { awk -v RS='\f' -v p="$2" 'NR == p { print gsub(/\r\n/, "") }' "$1"; }

# The print run's files in its current directory: the firm file and the form images.
cp "$demo/KVSFIRM.DTA" "$work/"
cp -r "$demo/LASER" "$work/"

# A program directory: the built programs, and stand-ins that keep the record they are
# handed (KVSENTRY after the computation, KVSOUT after printing).
programs_folder KVSCALCS KVSPRINT
kvsout="$work/KVSOUT.recorder"
recorder "$kvsout" "$programs/KVSENTRY" "$programs/KVSOUT"

# The demo client computed by KVSCALCS (a key past its summary screen).
cp "$demo/client.json" "$work/client.json"
(cd "$work" && printf 'x' | KVS_RECORD="$work/client.json" KVS_PROGRAMS="$programs" "$programs/KVSCALCS" >/dev/null 2>&1)
cp "$work/handed.json" "$work/computed.json"
check "computed demo client" "1" "$(grep -c '"calc_return_menu": "1"' "$work/computed.json")"

start() {  # start RECORD PRINTER: a fresh pane running KVSPRINT
  tmux_ kill-server >/dev/null 2>&1
  rm -f "$work"/done "$work"/handed.json "$work"/status
  tmux_ new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && stty -g >before && KVS_RECORD='$1' KVS_PROGRAMS='$programs' KVS_PRINTER='$2' '$programs/KVSPRINT' 2>err; echo \$? >status; stty -g >after; touch done; sleep 60"
}

# 1. A laser printer: every page starts with its form image, then an empty line and the
#    client code; the pages come in reverse order ("F" is not "FORWARD"); each ends with
#    the copies command and a form feed. Nothing shows on the screen.
cp "$work/computed.json" "$work/laser.json"
start "$work/laser.json" "$work/laser.prn"
if wait_file "$work/done"; then
  check "laser exit status" "0" "$(cat "$work/status")"
  check "laser pages" "4" "$(page_count "$work/laser.prn")"
  check "laser page 1 image" "[LNJEST-1 form image: the suite's real image of the form begins here]" "$(page_line "$work/laser.prn" 1 1)"
  check "laser page 4 image" "[LNJ10401 form image: the suite's real image of the form begins here]" "$(page_line "$work/laser.prn" 4 1)"
  check "laser title" "[DEMO01]" "$(page_line "$work/laser.prn" 4 3)"
  check "voucher lines" "62" "$(page_lines "$work/laser.prn" 1)"
  check "NJ-1040 lines" "63" "$(page_lines "$work/laser.prn" 4)"
  check "wages at column 67" "$(printf '%66s%10s' '' '68,500')" "$(page_line "$work/laser.prn" 4 33)"
  check "name line" "$(printf '%10s%-19s%s' '' '123-45-6789' 'SAMPLE, JOHN & MARY')" "$(page_line "$work/laser.prn" 4 12)"
  check "firm name" "         KVS DEMO TAX PREPARERS" "$(page_line "$work/laser.prn" 3 61)"
  check "copies command before each form feed" "4" "$(grep -ao $'\e&l1X\f' "$work/laser.prn" | wc -l)"
  check "nothing on the screen" "" "$(screen | tr -d ' \n')"
  check "terminal modes restored" "$(cat "$work/before")" "$(cat "$work/after")"
  check "record handed to KVSOUT" "1" "$(grep -c '"print_status": 0' "$work/handed.json")"
  check "client code handed on" "1" "$(grep -c '"client_code": "DEMO01"' "$work/handed.json")"
fi

# 2. A line printer: no images; every page starts with its title line.
sed 's/"printer_type": "LASER"/"printer_type": "LINE"/' "$work/computed.json" >"$work/line.json"
start "$work/line.json" "$work/line.prn"
if wait_file "$work/done"; then
  check "line printer exit status" "0" "$(cat "$work/status")"
  check "line printer titles" "NJEST-1 [DEMO01] NJEST-2 [DEMO01] NJ1040-2 [DEMO01] NJ1040-1 [DEMO01]" \
    "$(for p in 1 2 3 4; do page_line "$work/line.prn" $p 1; done | tr '\n' ' ' | sed 's/ $//')"
  check "line printer page lengths" "61 61 62 62" \
    "$(for p in 1 2 3 4; do page_lines "$work/line.prn" $p; done | tr '\n' ' ' | sed 's/ $//')"
  check "no copies command" "0" "$(grep -ac $'\e' "$work/line.prn")"
  check "handed over after the line printer" "1" "$(grep -c '"client_code": "DEMO01"' "$work/handed.json")"
fi

# 3. KVSOUT missing: the missing-program screen after each key until it is there.
rm -f "$programs/KVSOUT"
start "$work/line.json" "$work/missing.prn"
if wait_for "Press any key to continue"; then
  check "missing program line" "THE PROGRAM FILE [KVSOUT] IS NOT FOUND, PLEASE UPDATE YOUR SYSTEM WITH THIS" "$(screen | sed -n 2p)"
  tmux_ send-keys -t "$session" Enter
  check "the screen again after a key" "2" "$(wait_count 'THE PROGRAM FILE [KVSOUT] IS NOT FOUND' 2)"
  cp "$kvsout" "$programs/KVSOUT"
  tmux_ send-keys -t "$session" x
  wait_file "$work/done"
  check "started once it is there" "1" "$(grep -c '"client_code": "DEMO01"' "$work/handed.json" 2>/dev/null)"
fi

# 4. A printer that always fails (/dev/full is out of paper): one screen per fault and
#    one key each; after a key the resuming box, then the next fault's screen.
start "$work/line.json" /dev/full
if wait_for "A printer error has occurred."; then
  tmux_ send-keys -t "$session" x
  wait_for "I'M NOW RESUMING PRINTING"
  now=$(settled)
  check "resuming box" "1" "$(printf '%s\n' "$now" | sed -n 12p | grep -c "^                 *I'M NOW RESUMING PRINTING")"
  check "next fault waits for a key" "1" "$(printf '%s\n' "$now" | grep -c 'Press any key to continue')"
  check "no run end without a key" "no" "$([ -e "$work/done" ] && echo yes || echo no)"
fi
#    The same with nobody at the keyboard: reported, then the run ends, no loop.
cp "$work/line.json" "$work/closed.json"
(cd "$work" && KVS_RECORD="$work/closed.json" KVS_PROGRAMS="$programs" KVS_PRINTER=/dev/full \
  "$programs/KVSPRINT" </dev/null >closed.out 2>closed.err)
check "closed keyboard exit status" "1" "$?"
check "closed keyboard report" "1" "$(grep -c 'An unrecoverable error < 62 > on line < 9120 >' "$work/closed.out")"
check "one line on standard error" "1" "$(wc -l <"$work/closed.err")"
cmp -s "$work/closed.json" "$work/line.json"
check "record file as it was handed in" "0" "$?"

# 5. F1: the printer is a spooler that takes its bytes only when told to, and the first
#    form image is larger than a pipe holds, so the run waits inside the image; F1 is
#    typed meanwhile. The run stops with the printer reset, before any page is done,
#    and goes to KVSOUT with print_status 101.
cat >"$work/spooler" <<TEXT
#!/bin/sh
touch "$work/spooling"
while [ ! -e "$work/go" ]; do sleep 0.05; done
cat >"$work/f1.prn"
TEXT
chmod +x "$work/spooler"
mkdir "$work/big"
cp -r "$work/LASER" "$work/big/"
cp "$work/KVSFIRM.DTA" "$work/big/"
for _ in $(seq 4000); do printf '%070d\r\n' 0; done >"$work/big/LASER/LNJEST-1.HP"
tmux_ kill-server >/dev/null 2>&1
rm -f "$work"/done "$work"/handed.json "$work"/status
tmux_ new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work/big' && KVS_RECORD='$work/laser.json' KVS_PROGRAMS='$programs' KVS_PRINTER='|$work/spooler' '$programs/KVSPRINT' 2>err; echo \$? >'$work/status'; touch '$work/done'; sleep 60"
if wait_file "$work/spooling"; then
  tmux_ send-keys -t "$session" F1
  touch "$work/go"
  if wait_file "$work/done"; then
    check "F1 exit status" "0" "$(cat "$work/status")"
    check "F1 ends with the printer reset" "$(printf '\033E\r\n' | od -An -c)" "$(tail -c 4 "$work/f1.prn" | od -An -c)"
    check "F1 stops before a page is done" "0" "$(tr -cd '\f' <"$work/f1.prn" | wc -c)"
    check "F1 print status" "1" "$(grep -c '"print_status": 101' "$work/handed.json")"
    check "F1 copy pass" "1" "$(grep -c '"copy_pass": 0' "$work/handed.json")"
  fi
fi

finish
