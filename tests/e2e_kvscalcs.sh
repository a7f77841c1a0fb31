#!/usr/bin/env bash
# Drives the built KVSCALCS in a real terminal (tmux, 80 by 25): the summary screen of
# the demo client, a key hands the record to the next program, the terminal's modes
# are back afterwards; the wait screen goes on to KVSTOTL; the disk-swap prompt waits
# for a missing program; a shutdown goes through the save, other signals end the
# program, the modes put back either way. Every look at the screen waits for it to
# hold the expected text and settle, never for a fixed time.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-calcs

# A program directory with the built programs; KVSENTRY is a recorder that keeps the
# record it is handed.
programs_folder KVSCALCS KVSTOTL KVSSTOR
recorder="$work/KVSENTRY.recorder"
recorder "$recorder"

start() {  # start MENU: a fresh pane running KVSCALCS on the demo client
  tmux_ kill-server >/dev/null 2>&1
  rm -f "$work"/done "$work"/handed.json
  sed "s/\"calc_return_menu\": \"1\"/\"calc_return_menu\": \"$1\"/" "$demo/client.json" >"$work/record.json"
  tmux_ new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && stty -g >before && KVS_RECORD='$work/record.json' KVS_PROGRAMS='$programs' '$programs/KVSCALCS'; echo \$? >status; stty -g >after; touch done; sleep 60"
}

# 1. The summary screen, then a key starts KVSENTRY with the computed record.
cp "$recorder" "$programs/KVSENTRY"
start 1
if wait_for "Press any key when thru"; then
  check "title row" "                           NEW JERSEY CALCULATIONS" "$(row 1)"
  check "client row" "DEMO CLIENT - JOHN & MARY SAMPLE                                  123-45-6789" "$(row 2)"
  check "rule row" "$(printf '═%.0s' $(seq 78))" "$(row 3)"
  check "forms row" "NJ forms required..: Form NJ-1040, NJ Estimates" "$(row 4)"
  check "gross income row" "            New Jersey Gross income ...................|      70,650" "$(row 5)"
  check "tax row" "            REGULAR NEW JERSEY TAX ....................|       1,487" "$(row 11)"
  check "refund row" "            REFUND ....................................|          31" "$(row 19)"
  check "prompt row" "                          Press any key when thru" "$(row 21)"
  check "cursor" "49 20" "$(tmux_ display -p -t "$session" '#{cursor_x} #{cursor_y}')"
  tmux_ send-keys -t "$session" x
  wait_file "$work/done"
  check "exit status" "0" "$(cat "$work/status")"
  check "terminal modes restored" "$(cat "$work/before")" "$(cat "$work/after")"
  check "record handed over" "1" "$(grep -c '"calc_return_menu": "1"' "$work/handed.json")"
  check "computed tax in the record" "1" "$(tr -d ' \n' <"$work/handed.json" | grep -o '"state_summary":\[70650,8787,0,61863,1487,' | wc -l)"
fi

# 2. An empty return menu: the wait screen, then KVSTOTL shows the results and a key
#    goes on to the main program (here a recorder).
cp "$recorder" "$programs/KVSMAIN"
start ""
if wait_for "Press any key for the main menu"; then
  check "results title" "                      KVS TAX SUITE - NEW JERSEY RESULTS" "$(row 1)"
  check "results tax" "     REGULAR NEW JERSEY TAX                            1,487" "$(row 13)"
  check "results refund" "     REFUND                                               31" "$(row 21)"
  tmux_ send-keys -t "$session" Enter
  wait_file "$work/done"
  check "KVSTOTL exit status" "0" "$(cat "$work/status")"
  check "terminal modes restored after KVSTOTL" "$(cat "$work/before")" "$(cat "$work/after")"
fi

# 3. KVSENTRY missing: the disk-swap prompt, again after each key, until it is there.
rm -f "$programs/KVSENTRY"
start 3
if wait_for "Press any key when thru"; then
  tmux_ send-keys -t "$session" Enter
  if wait_for "Press [RETURN] When ready"; then
    check "disk prompt row 6" "Remove the current program disk and insert the program disk containing" "$(row 6)"
    check "disk prompt row 7" "                             [KVSENTRY]" "$(row 7)"
    # A key redraws the prompt while the program is missing: the record is not handed
    # over and the prompt is back, the screen settled.
    tmux_ send-keys -t "$session" Enter
    wait_for "Press [RETURN] When ready" 9
    check "still prompting" "                     Press [RETURN] When ready" "$(row 9)"
    check "nothing handed over while missing" "no" "$([ -e "$work/handed.json" ] && echo yes || echo no)"
    cp "$recorder" "$programs/KVSENTRY"
    tmux_ send-keys -t "$session" Enter
    wait_file "$work/done"
    check "started once it is there" "1" "$(grep -c '"calc_return_menu": "3"' "$work/handed.json")"
  fi
fi

# 4. A shutdown while waiting for a key is taken like a hang-up: the key read fails, so
#    the report and the save before exit follow (the client's file is written by
#    KVSSTOR), and the terminal's modes are put back.
start 2
rm -f "$work"/KVDEMO01.JSN
if wait_for "Press any key when thru"; then
  pid=$(pgrep -f "^$programs/KVSCALCS" | head -n 1)
  kill -TERM "$pid"
  wait_file "$work/done"
  check "terminal modes restored after SIGTERM" "$(cat "$work/before")" "$(cat "$work/after")"
  check "SIGTERM saves the client" "1" "$(ls "$work"/KVDEMO01.JSN 2>/dev/null | wc -l)"
  check "SIGTERM exit status" "0" "$(cat "$work/status")"
fi

# 4b. A signal whose default ends the program (SIGQUIT) still ends it, modes put back.
start 2
if wait_for "Press any key when thru"; then
  pid=$(pgrep -f "^$programs/KVSCALCS" | head -n 1)
  kill -QUIT "$pid"
  wait_file "$work/done"
  check "terminal modes restored after SIGQUIT" "$(cat "$work/before")" "$(cat "$work/after")"
  check "SIGQUIT ends the program" "$((128 + 3))" "$(cat "$work/status")"
fi

# 5. A record file that cannot be used: one line on standard error, exit status 2,
#    nothing drawn, the file left as it was.
printf '{"client_title": "X", "item_amounts": [1, 2]}' >"$work/bad.json"
cp "$work/bad.json" "$work/bad.orig"
KVS_RECORD="$work/bad.json" "$bin/KVSCALCS" </dev/null >"$work/bad.out" 2>"$work/bad.err"
check "bad record exit status" "2" "$?"
check "bad record draws nothing" "0" "$(wc -c <"$work/bad.out")"
check "bad record message lines" "1" "$(wc -l <"$work/bad.err")"
check "bad record message names file and field" "1" "$(grep -c 'bad.json.*item_amounts' "$work/bad.err")"
cmp -s "$work/bad.json" "$work/bad.orig"
check "bad record file untouched" "0" "$?"

# 6. Keys from a pipe: the same screen as a byte stream, end of input goes to the save.
rm -f "$work/handed.json"
(cd "$work" && printf 'x' | KVS_RECORD="$work/record.json" KVS_PROGRAMS="$programs" "$bin/KVSCALCS" >pipe.out 2>&1)
check "piped run ends in KVSENTRY" "1" "$(grep -c '"calc_return_menu"' "$work/handed.json" 2>/dev/null)"
check "piped screen is the ANSI stream" "1" "$(grep -c 'NEW JERSEY CALCULATIONS' "$work/pipe.out")"
(cd "$work" && KVS_RECORD="$work/record.json" KVS_PROGRAMS="$programs" "$bin/KVSCALCS" </dev/null >eof.out 2>&1)
check "end of input reported" "1" "$(grep -c 'An unrecoverable error < 62 >' "$work/eof.out")"
check "end of input saves the client" "1" "$(ls "$work"/KVDEMO01.JSN 2>/dev/null | wc -l)"

sed 's/"calc_return_menu": "1"/"calc_return_menu": ""/' "$demo/client.json" >"$work/wait.json"
(cd "$work" && printf 'x' | KVS_RECORD="$work/wait.json" KVS_PROGRAMS="$programs" "$bin/KVSCALCS" >wait.out 2>&1)
check "wait screen reaches the terminal before KVSTOTL" "1" "$(grep -c $'\\[13;32HWAIT I.M WORKING.*NEW JERSEY RESULTS' "$work/wait.out")"

finish
