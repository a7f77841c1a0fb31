#!/usr/bin/env bash
# Builds everything and runs every test: unit and program tests, and the end-to-end
# tests that drive the built programs in a real terminal (tmux).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
