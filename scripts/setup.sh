#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing, then builds into
# build/ (the programs into build/bin): everything, or the ninja targets named on the
# command line. ninja shows its progress. Warnings are errors (-Werror) under CI (CI
# set, as CI services set it) and only there, unless KVS_WERROR says otherwise: a newer
# compiler's new warning must not stop a build on someone's machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-packages.sh" gcc g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev rapidjson-dev lld tmux procps libcairo2-dev poppler-utils fonts-dejavu-core

# KVS_WERROR when set; otherwise ON under CI, and elsewhere the build keeps what it was
# configured with (OFF for a new one).
werror=${KVS_WERROR:-}
case "${CI:-}" in "" | false | 0) ;; *) werror=${werror:-ON} ;; esac
[ -e "$root/build/build.ninja" ] || echo "Configuring the build in $root/build..."
cmake -S "$root" -B "$root/build" -G Ninja ${werror:+-DKVS_WERROR="$werror"} >/dev/null
ninja -C "$root/build" "$@"
