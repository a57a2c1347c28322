#!/bin/sh
# Runs a test program on an X server of its own whose desktop has a notification area (trayer).
# The server ends, and trayer with it, when the program ends.
exec "$(dirname "$0")/../with-x-server.sh" sh -c 'trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 & exec "$@"' with-tray "$@"
