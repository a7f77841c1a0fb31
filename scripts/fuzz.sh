#!/usr/bin/env bash
# Fuzzes the readers, writers and decoders: builds the libFuzzer targets with clang
# (address and undefined-behaviour sanitizers) into build-fuzz/ and runs each one for
# SECONDS, or only TARGET. Installs clang first when it is missing.
#
#   scripts/fuzz.sh SECONDS [TARGET]
#
# Each target starts from its seed corpus (fuzz/corpus/<target>); the inputs it finds
# worth keeping go to build-fuzz/corpus/<target>, and a crash, a hang, a leak or a
# sanitizer report is saved in fuzz/findings/<target>/, which the tests replay.
# KVS_FUZZ_PARALLEL=N runs up to N targets at once (one worker each; default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(record_file masks numbers amount key_decoder text_file fixed_records)

usage() {
  echo "usage: $0 SECONDS [TARGET]   (targets: ${targets[*]})" >&2
  exit 2
}
[[ $# -ge 1 && $# -le 2 && $1 =~ ^[0-9]+$ && $1 -gt 0 ]] || usage
seconds=$1
if [[ $# -eq 2 ]]; then
  [[ " ${targets[*]} " == *" $2 "* ]] || usage
  targets=("$2")
fi
parallel=${KVS_FUZZ_PARALLEL:-1}
if [[ ! $parallel =~ ^[1-9][0-9]*$ ]]; then
  echo "KVS_FUZZ_PARALLEL must be a number above 0" >&2
  exit 2
fi

"$root/scripts/install-packages.sh" clang libclang-rt-dev cmake ninja-build libgtest-dev libgmock-dev nlohmann-json3-dev rapidjson-dev

# The libraries under test are instrumented too (coverage and sanitizers), so the
# fuzzer sees inside them. Warnings are not errors here: clang warns about other
# things than the compiler the project builds with.
build="$root/build-fuzz"
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
sanitize+=" -fsanitize-ignorelist=$root/fuzz/sanitizer_ignore.txt"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$sanitize" \
  -DKVS_WERROR=OFF -DKVS_STATIC_PROGRAMS=OFF >/dev/null
ninja -C "$build" -j4 "${targets[@]/%/_fuzz}"

mkdir -p "$build/logs"
# One target for `seconds`; its summary line, and status 1 when it found something.
run_one() {
  local target=$1
  local findings="$root/fuzz/findings/$target"
  local corpus="$build/corpus/$target"
  local log="$build/logs/$target.log"
  mkdir -p "$findings" "$corpus"
  local before
  before=$(ls -A "$findings")
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
    -print_final_stats=1 -artifact_prefix="$findings/")
  # A dictionary of the tokens the input is made of, where the target has one.
  [[ -f $root/fuzz/$target.dict ]] && options+=(-dict="$root/fuzz/$target.dict")
  local status=0
  "$build/fuzz/${target}_fuzz" "${options[@]}" "$corpus" "$root/fuzz/corpus/$target" \
    >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  local found
  found=$(comm -13 <(echo "$before" | sort) <(ls -A "$findings" | sort) | tr '\n' ' ')
  if [[ $status -ne 0 || -n $found ]]; then
    echo "$target: FINDING after ${runs:-?} runs: ${found:-see $log} (log: $log)"
    return 1
  fi
  echo "$target: ${runs:-?} runs in ${seconds} s, no finding"
}

failed=0
running=0
for target in "${targets[@]}"; do
  if ((running >= parallel)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$target" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
