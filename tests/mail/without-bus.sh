#!/bin/bash
# Runs CMD with a session bus address that leads nowhere, so every secret store call fails at once
# (the "no secret store" case); exits with CMD's status.
set -euo pipefail
(($#)) || { echo "usage: $0 CMD..." >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unset GNOME_KEYRING_CONTROL
status=0
# A set address, even a dead one, also keeps D-Bus from falling back to $XDG_RUNTIME_DIR/bus or autolaunch.
DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" "$@" || status=$?
exit $status
