#!/bin/sh
# Runs a test program on an X server of its own with a window manager (openbox), which activates the
# test's windows; the program starts once openbox manages the screen, and not at all when openbox never
# comes up (then openbox's own words are shown). The server ends, and openbox with it, when the program
# ends.
exec "$(dirname "$0")/../with-x-server.sh" sh -c '
log=$(mktemp)
trap "rm -f \"$log\"" EXIT
openbox >"$log" 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | LC_ALL=C grep -q "window id"; do
    if ! kill -0 $wm 2>/dev/null || [ $tries -ge 1200 ]; then
        echo "with-desktop: openbox did not come up on the X server; the test cannot run:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.1
    tries=$((tries + 1))
done
"$@"' with-desktop "$@"
