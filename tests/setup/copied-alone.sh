#!/bin/bash
# Setup copied alone into an empty folder starts and shows its window, with the build folder out of
# sight (an empty tmpfs over it, in a mount namespace of its own), on an X server of its own. Needs
# root for the namespace: exits 77 (skipped) without it. Usage: copied-alone.sh SETUP BUILD_DIR
set -euo pipefail
export LC_ALL=C

# On the X server, in the folder of the copy: it started once its window is on the screen (the loader
# found what it needs, and the window waits for the user). Ending before that, or no window in two
# minutes, is a failure.
watch_window() {
    ./quorvelix-setup -platform xcb &
    local setup=$! status=0 deadline=$((SECONDS + 120))
    while ((SECONDS < deadline)); do
        if xdotool search --onlyvisible --name '^Quorvelix\(Installatie\)$' >/dev/null 2>&1; then
            echo "copied-alone: Setup started alone and shows its window"
            kill "$setup"
            return 0
        fi
        if ! kill -0 "$setup" 2>/dev/null; then
            wait "$setup" || status=$?
            echo "copied-alone: Setup ended without showing its window, status $status" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "copied-alone: Setup shows no window after two minutes" >&2
    kill "$setup"
    return 1
}
if [[ ${1-} == --watch ]]; then
    watch_window
    exit
fi

(($# == 2)) || { echo "usage: $0 SETUP BUILD_DIR" >&2; exit 2; }
if ((EUID != 0)); then
    echo "copied-alone: hiding the build folder needs root (a mount namespace); skipped"
    exit 77
fi
setup=$1 build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/alone" "$dir/home"
chmod 700 "$dir/home"
cp "$setup" "$dir/alone/quorvelix-setup"
unshare -m bash -c '
    mount -t tmpfs -o size=1m tmpfs "$1"
    [[ -z $(ls -A "$1") ]] || { echo "copied-alone: the build folder is still in sight" >&2; exit 3; }
    cd "$2/alone"
    export HOME="$2/home" XDG_CONFIG_HOME="$2/home/.config" XDG_DATA_HOME="$2/home/.local/share" \
        XDG_RUNTIME_DIR="$2/home"
    exec "$(dirname "$3")/../with-x-server.sh" "$3" --watch
' copied-alone "$build" "$dir" "$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
