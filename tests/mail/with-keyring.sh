#!/bin/bash
# Runs CMD on a session bus of its own whose Secret Service is a fresh, unlocked gnome-keyring; exits with
# CMD's status. The keyring lives in a temp folder with a random password, so the user's own is never touched.
set -euo pipefail
(($#)) || { echo "usage: $0 CMD..." >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/data" "$dir/run"
status=0
# The keyring's own prompts (unlock a locked keyring) never show on the test's display: with no display
# they are dismissed at once. CMD gets the display back.
env -u DISPLAY -u WAYLAND_DISPLAY QUORVELIX_DISPLAY="${DISPLAY-}" QUORVELIX_WAYLAND_DISPLAY="${WAYLAND_DISPLAY-}" \
    dbus-run-session -- bash -c '
    set -euo pipefail
    # Only the daemon sees these folders; CMD keeps its own environment.
    head -c 24 /dev/urandom | base64 | tr -d "\n" |
        XDG_DATA_HOME="$0/data" XDG_RUNTIME_DIR="$0/run" gnome-keyring-daemon --unlock --components=secrets >/dev/null
    # The daemon takes its bus name a moment after it returns; a call before that would have the bus start
    # a second, locked keyring.
    deadline=$((SECONDS + 120))
    until dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | LC_ALL=C grep -q true; do
        ((SECONDS < deadline)) || { echo "with-keyring: gnome-keyring did not appear on the bus in two minutes" >&2; exit 1; }
        sleep 0.02
    done
    [[ -z $QUORVELIX_DISPLAY ]] || export DISPLAY=$QUORVELIX_DISPLAY
    [[ -z $QUORVELIX_WAYLAND_DISPLAY ]] || export WAYLAND_DISPLAY=$QUORVELIX_WAYLAND_DISPLAY
    unset QUORVELIX_DISPLAY QUORVELIX_WAYLAND_DISPLAY
    exec "$@"
' "$dir" "$@" || status=$?
exit $status
