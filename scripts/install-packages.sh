#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not installed yet,
# showing which ones and apt's progress: the download of each package and the setting
# up of each, one line apiece.
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  echo "Updating the package lists (apt-get update)..."
  $sudo apt-get update -qq
  echo "Downloading and installing them with what they need (apt-get install)..."
  # apt's own lines for the size of the job and each step; its errors go to standard
  # error unfiltered, and its status is the pipeline's.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" |
    awk '/newly installed|^Need to get|^Get:|^Setting up / { print "  " $0; fflush() }'
  echo "Installed."
fi
