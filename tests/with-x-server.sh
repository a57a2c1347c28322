#!/bin/sh
# Runs a command on an X server of its own (Xvfb, 1024x768) and ends the server after it. The server
# takes a free display itself (-displayfd) and says which once it accepts clients, so runs that start
# at the same moment never meet on one display.
set -u
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
cleanup() {
    kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
until [ -s "$dir/display" ] && grep -q '^[0-9]*$' "$dir/display"; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-x-server: Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=:$(cat "$dir/display")
export DISPLAY
unset XAUTHORITY
"$@"
