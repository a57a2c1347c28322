#!/bin/bash
# A program copied into a folder whose name holds a colon (which Qt's QT_PLUGIN_PATH splits at), a
# blank or a line break looks for Qt plugins in the system's plugin folder only, never in its own.
# Usage: own-folder-names.sh PROBE
set -euo pipefail
(($# == 1)) || { echo "usage: $0 PROBE" >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR=$dir QT_QPA_PLATFORM=offscreen
status=0
for name in "sh:1" "a:b:c" ":" "a b" $'line\nbreak'; do
    mkdir "$dir/$name"
    cp "$1" "$dir/$name/probe"
    if ! "$dir/$name/probe"; then
        echo "own-folder-names: in a folder named \"$name\" the program looks for plugins elsewhere too" >&2
        status=1
    fi
done
((status == 0)) && echo "own-folder-names: the system's plugin folder only, in each folder"
exit $status
