#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing, then builds
# everything into build/ (the programs into build/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-packages.sh" gcc g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev tmux procps libcairo2-dev poppler-utils fonts-dejavu-core

cmake -S "$root" -B "$root/build" -G Ninja -DKVS_WERROR="${KVS_WERROR:-ON}" >/dev/null
ninja -C "$root/build" "$@"
