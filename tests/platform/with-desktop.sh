#!/bin/sh
# Runs a test program on an X server of its own with a window manager (openbox), which activates the
# test's windows; the program starts once openbox manages the screen. xvfb-run ends the server, and
# openbox with it, when the program ends.
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
openbox >/dev/null 2>&1 &
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || [ $tries -ge 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
exec "$@"' with-desktop "$@"
