#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing, then builds
# everything into build/ (the programs into build/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(gcc g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev tmux procps)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$root/build" -G Ninja -DKVS_WERROR="${KVS_WERROR:-ON}" >/dev/null
ninja -C "$root/build" "$@"
