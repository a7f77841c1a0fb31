#!/usr/bin/env bash
# Many clients in one folder, in a real terminal (tmux, 80 by 25): two clients one
# after the other (the first saved and quit, then the other opened); a second window on
# the folder refused at once while the first holds it, told which process and terminal
# hold it; and the first window's program killed (SIGKILL), which leaves no lock: the
# second window can then open the client; the front desk: save and stay, a search, an
# archived client brought back, the locks in .kvslocks/.
#
#   e2e_clients.sh BIN-DIR DEMO-DIR
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-clients
require_programs KVSMAIN

give_up() {
  echo "$passes passed, $failures failed (stopped early)"
  exit 1
}
# run NAME ARGS...: KVSMAIN in window NAME of the session (made when missing), its
# process id in NAME.pid and its exit status in NAME.status.
run() {
  local name=$1
  shift
  rm -f "$work/$name.status" "$work/$name.pid"
  local command="cd '$work' && export KVS_PROGRAMS='$bin' && bash -c 'echo \$\$ >$name.pid; exec \"$bin/KVSMAIN\" $*'; echo \$? >$name.status; sleep 60"
  if tmux_ has-session -t "$session" 2>/dev/null; then
    tmux_ new-window -t "$session" -n "$name" "$command"
  else
    tmux_ new-session -d -s "$session" -n "$name" -x 80 -y 25 "$command"
  fi
  tmux_ select-window -t "$session:$name"
}

cp "$demo/client.json" "$work/KVDEMO01.JSN"
sed 's/"client_code": *"DEMO01"/"client_code": "OTHER1"/' "$demo/client.json" >"$work/KVOTHER1.JSN"
check "a second client's file" "1" "$(grep -c '"client_code": "OTHER1"' "$work/KVOTHER1.JSN")"

# 1. One client saved and quit, then the other opened in the same folder.
run first KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
keys 3
wait_file "$work/first.status" || give_up
check "first client saved" "0" "$(cat "$work/first.status")"
check "the record file is the saved client" "yes" \
  "$(cmp -s "$work/KVSRETRN.JSON" "$work/KVDEMO01.JSN" && echo yes)"
tmux_ kill-server
run second KVOTHER1.JSN
wait_for "Selection (1-9):" || give_up
check "the other client opened" "Client file: KVOTHER1.JSN" "$(row 4)"
keys 3
wait_file "$work/second.status" || give_up
check "the other client saved" "0" "$(cat "$work/second.status")"
tmux_ kill-server

# 2. A second window on the folder while the first holds the client: refused at once,
# with the holder's process id and terminal, and ended without a question (every client
# of the folder goes through the record file the first one holds).
run holder KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
wait_file "$work/holder.pid" || give_up
holder_pid=$(cat "$work/holder.pid")
holder_tty=$(tmux_ display -p -t "$session:holder" '#{pane_tty}')
run refused KVDEMO01.JSN
wait_file "$work/refused.status" || give_up
check "the holder is named" "1" "$(tmux_ capture-pane -J -p -t "$session:refused" | grep -c "process $holder_pid on $holder_tty")"
check "no other client is offered" "0" "$(screen | grep -c "Another client file")"
check "the refused window ends" "2" "$(cat "$work/refused.status")"
check "the holder goes on" "" "$(cat "$work/holder.status" 2>/dev/null)"

# 3. The holder killed: no lock is left, and the client opens in the other window.
kill -9 "$holder_pid"
wait_file "$work/holder.status" || give_up
run again KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
check "opened after the kill" "Client file: KVDEMO01.JSN" "$(row 4)"
keys 3
wait_file "$work/again.status" || give_up
check "saved after the kill" "0" "$(cat "$work/again.status")"
tmux_ kill-server

# 4. The front desk: 9 saves and stays; the list finds a client as letters are typed,
# archives it into ARCHIVE/ and brings it back; the locks are in .kvslocks/ alone.
run desk KVDEMO01.JSN
wait_for "Selection (1-9):" || give_up
keys 9
wait_for "Client data saved to KVDEMO01.JSN" 14 || give_up
check "still on the menu after 9" "Client file: KVDEMO01.JSN" "$(row 4)"
check "no lock file among the clients" "0" "$(find "$work" -maxdepth 1 -name '*.LCK' | wc -l)"
held() { [ -f "$1" ] && ! flock -n "$1" true && echo held || echo free; }  # held LOCK-FILE
check "the road's locks in .kvslocks" "held held" \
  "$(held "$work/.kvslocks/KVSRETRN.JSON.LCK") $(held "$work/.kvslocks/KVDEMO01.LCK")"
keys 6
wait_for "KVS TAX SUITE - OPEN A CLIENT" 1 || give_up
keys o t h
wait_for "1 of 2 found" 19 || give_up
check "the search narrows the list" "OTHER1" "$(row 5 | cut -c3-8)"
check "only the client found" "" "$(row 6)"
keys F6
wait_for "Move KVOTHER1.JSN into ARCHIVE/? (Y/N) [N]:" 23 || give_up
keys y
wait_for "KVOTHER1.JSN is in ARCHIVE/" 23 || give_up
check "archived" "yes no" \
  "$([ -f "$work/ARCHIVE/KVOTHER1.JSN" ] && echo yes) $([ -e "$work/KVOTHER1.JSN" ] && echo yes || echo no)"
keys F7
wait_for "KVS TAX SUITE - ARCHIVED CLIENTS" 1 || give_up
check "the archived client listed" "OTHER1" "$(row 5 | cut -c3-8)"
keys F6
wait_for "Bring KVOTHER1.JSN back from ARCHIVE/? (Y/N) [N]:" 23 || give_up
keys y
wait_for "KVOTHER1.JSN is back among the clients" 23 || give_up
check "brought back" "yes" "$([ -f "$work/KVOTHER1.JSN" ] && [ ! -e "$work/ARCHIVE/KVOTHER1.JSN" ] && echo yes)"
keys Escape
wait_for "KVS TAX SUITE - OPEN A CLIENT" 1 || give_up
keys Escape
wait_for "Selection (1-9):" || give_up
keys 3
wait_file "$work/desk.status" || give_up
check "saved and quit" "0" "$(cat "$work/desk.status")"

finish
