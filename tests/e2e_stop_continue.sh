#!/usr/bin/env bash
# Drives the built KVSENTRY under an interactive job-control shell in a real terminal
# (tmux, 80 by 25): stopped with kill -TSTP, the shell has its terminal back as it was;
# continued with fg, the menu comes back whole, the keys typed then work and Ctrl-C is
# still a key; Ctrl-L draws a spoilt screen again.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2" e2e-stop

cursor() { tmux_ display -p -t "$session" '#{cursor_x} #{cursor_y}'; }

# The program directory, with KVSTOTL as a recorder of the record it is handed.
programs_folder KVSENTRY KVSCALCS KVSSTOR KVSMAIN
recorder "$programs/KVSTOTL"
cp "$demo/client.json" "$work/record.json"  # it opens on menu 1
# The program keeps the shell's process id: its own is in "pid".
cat >"$work/run" <<TEXT
#!/bin/sh
echo \$\$ >'$work/pid'
KVS_RECORD='$work/record.json' KVS_PROGRAMS='$programs' exec '$programs/KVSENTRY'
TEXT
chmod +x "$work/run"

tmux_ new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work' && PS1='shell> ' HISTFILE=/dev/null exec bash --norc --noprofile -i"
wait_for "shell>"
line "stty -g >before.new && mv before.new before"
wait_file "$work/before"
# Alone on its line: a list would go on to its next command as soon as the job stops.
line "./run"

if wait_for "BASIC INFORMATION - MENU 1"; then
  shown=$(screen)
  at=$(cursor)
  kill -TSTP "$(cat "$work/pid")"
  if wait_for "Stopped"; then
    line "stty -g >stopped.new && mv stopped.new stopped"
    wait_file "$work/stopped"
    check "the shell's terminal modes while stopped" "$(cat "$work/before")" "$(cat "$work/stopped")"
    line "fg"
    wait_for "BASIC INFORMATION - MENU 1"
    check "the screen after fg" "$shown" "$(screen)"
    check "the cursor after fg" "$at" "$(cursor)"

    # Keys typed after fg: one key of a selection is taken at once, unechoed.
    typed "+"
    wait_for "INCOME AMOUNTS - MENU 2"
    shown=$(screen)
    # Something else writes over the screen; Ctrl-L draws it again as it was.
    printf 'spoilt\r\n\033[0;31mSPOILT' >"$(tmux_ display -p -t "$session" '#{pane_tty}')"
    wait_for "SPOILT"
    tmux_ send-keys -t "$session" C-l
    wait_for "INCOME AMOUNTS - MENU 2"
    check "the screen after Ctrl-L" "$shown" "$(screen)"
    screen | grep -q "INVALID SELECTION" && fail "Ctrl-L taken as a selection"

    # Ctrl-C is a key of the selection line, as before the stop: not the end.
    tmux_ send-keys -t "$session" C-c
    typed "9"
    wait_for "INVALID SELECTION, TRY AGAIN PLEASE" 20
    kill -0 "$(cat "$work/pid")" 2>/dev/null && pass || fail "Ctrl-C ended the program"
    typed "99"
    wait_file "$work/handed.json"
    wait_for "shell>"
    line "stty -g >after.new && mv after.new after"
    wait_file "$work/after"
    check "the shell's terminal modes at the end" "$(cat "$work/before")" "$(cat "$work/after")"
  fi
fi
finish
