#!/bin/bash
# Setup copied alone into an empty folder starts, with the build folder out of sight (an empty
# tmpfs over it, in a mount namespace of its own). Needs root for the namespace: exits 77 (skipped)
# without it. Usage: copied-alone.sh SETUP BUILD_DIR
set -euo pipefail
(($# == 2)) || { echo "usage: $0 SETUP BUILD_DIR" >&2; exit 2; }
if ((EUID != 0)); then
    echo "copied-alone: hiding the build folder needs root (a mount namespace); skipped"
    exit 77
fi
setup=$1 build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/alone" "$dir/home"
cp "$setup" "$dir/alone/quorvelix-setup"
# Up for 5 s means it started: the loader found what it needs, and the window waits for the user.
status=0
unshare -m bash -c '
    mount -t tmpfs -o size=1m tmpfs "$1"
    [[ -z $(ls -A "$1") ]] || { echo "copied-alone: the build folder is still in sight" >&2; exit 3; }
    cd "$2/alone"
    HOME="$2/home" XDG_CONFIG_HOME="$2/home/.config" XDG_DATA_HOME="$2/home/.local/share" \
        XDG_RUNTIME_DIR="$2/home" QT_QPA_PLATFORM=offscreen timeout 5 ./quorvelix-setup
' copied-alone "$build" "$dir" || status=$?
if ((status == 124)); then
    echo "copied-alone: Setup started alone and was running after 5 s"
    exit 0
fi
echo "copied-alone: Setup ended at once with status $status" >&2
exit 1
