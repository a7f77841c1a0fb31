# Ending everything an end-to-end script started, however the script ends. The script
# exports KVS_E2E_RUN=<its work folder>; tmux hands its environment to the server and
# from there to every program in a pane and their children, so that tag finds them all,
# even those that ignore a hang-up or were left to init.
#
# Sourced (by e2e_lib.sh): defines end_run.
# Run as "e2e_reaper.sh watch PID WORK": the watchdog. It lives outside the script's
# process tree, waits for the script PID to end by any way (SIGKILL included, which is
# how ctest ends a script past its time-out, and which no trap sees) or for the script's
# parent to end (ctest ended by a signal leaves its tests running), then ends what
# carries the tag, the script too, and removes the work folder.

end_run() {  # end_run WORK: SIGKILL every process but this shell tagged with WORK (the
             # script itself is not: its environment is the one it was started with)
  local tag="KVS_E2E_RUN=$1" file pid found
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    found=0
    # grep runs without the tag, so that it does not find itself.
    for file in $(env -u KVS_E2E_RUN grep -lsxzF -e "$tag" /proc/[0-9]*/environ); do
      pid=${file#/proc/}
      pid=${pid%/environ}
      [ "$pid" = "$$" ] && continue
      kill -KILL "$pid" 2>/dev/null && found=1
    done
    [ "$found" = 0 ] && return 0
    sleep 0.05  # a process may have started a child meanwhile
  done
}

# "PARENT START-TIME" of process PID (the start time tells a new process under a reused
# id apart).
parent_and_start_of() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  set -- $stat
  echo "$2 ${20}"
}

if [ "${1:-}" = watch ]; then
  script=$2 work=$3
  echo "$$" >"$work/watchdog.pid" 2>/dev/null
  script_now() { parent_and_start_of "$script" || echo gone; }
  started=$(script_now)
  parent=${started% *}
  parent_started=$(parent_and_start_of "$parent") || parent_started=gone
  while [ "$started" != gone ] && [ "$(script_now)" = "$started" ] &&
    [ "$(parent_and_start_of "$parent")" = "$parent_started" ]; do
    sleep 0.2
  done
  # The script's own environment is the one it was started with, without the tag.
  [ "$(script_now)" != gone ] && [ "$(script_now | cut -d' ' -f2)" = "${started#* }" ] &&
    kill -KILL "$script" 2>/dev/null
  end_run "$work"
  rm -rf "$work"
fi
