#!/bin/sh
# Runs a test program on an X server of its own whose desktop has a notification area (trayer).
# xvfb-run ends the server, and trayer with it, when the program ends.
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c 'trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 & exec "$@"' with-tray "$@"
