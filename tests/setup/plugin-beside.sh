#!/bin/bash
# Setup and the program, copied into a folder that all may write (mode 1777, on a private /opt in a
# mount namespace of its own), run as root with a platform-theme plugin that another user (uid 4242)
# put beside them, and a qt.conf of hers that names a plugin folder of hers: neither loads it nor looks
# there. A plain Qt program copied there does load it.
# Needs root: exits 77 (skipped) without it.
# Usage: plugin-beside.sh SETUP PROGRAM LIBRARY CONTROL PLUGIN
set -euo pipefail
export LC_ALL=C
(($# == 5)) || { echo "usage: $0 SETUP PROGRAM LIBRARY CONTROL PLUGIN" >&2; exit 2; }
if ((EUID != 0)); then
    echo "plugin-beside: a folder of another user and a private /opt need root; skipped"
    exit 77
fi
exec unshare -m --propagation private bash -c '
    set -euo pipefail
    setup=$1 program=$2 library=$3 control=$4 plugin=$5
    mount -t tmpfs -o size=256m,mode=0755 tmpfs /opt
    shared=/opt/shared
    mkdir -m 1777 "$shared"
    cp "$setup" "$program" "$library" "$control" "$shared/"
    mkdir -p "$shared/platformthemes" "$shared/hers/platformthemes"
    cp "$plugin" "$shared/platformthemes/"
    cp "$plugin" "$shared/hers/platformthemes/"
    chown -R 4242:4242 "$shared/platformthemes" "$shared/hers"
    home=$(mktemp -d)
    trap "rm -rf \"$home\"" EXIT
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home \
        XDG_CACHE_HOME=$home/.cache QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME=quorvelixmarker \
        QT_DEBUG_PLUGINS=1 QUORVELIX_PLUGIN_MARKER=$home/marker QUORVELIX_NO_MODAL=1
    status=0

    "$shared/$(basename "$control")" 2>"$home/control.log" || true
    if ! grep -q "uid 0" "$home/marker" 2>/dev/null; then
        echo "plugin-beside: the plain Qt program did not load the plugin beside it; the test proves nothing" >&2
        cat "$home/control.log" >&2
        exit 1
    fi
    echo "plugin-beside: a plain Qt program loads it: $(cat "$home/marker")"
    rm "$home/marker"
    # And a qt.conf that would move the plugin folder of Qt into hers.
    printf "[Paths]\nPlugins=%s\n" "$shared/hers" >"$shared/qt.conf"
    chown 4242:4242 "$shared/qt.conf"

    # Each program waits for the user once its window is up; the theme is asked for before that.
    for name in "$(basename "$1")" "$(basename "$2")"; do
        "$shared/$name" 2>"$home/$name.log" &
        pid=$!
        for ((i = 0; i < 300; i++)); do
            grep -q "platformthemes" "$home/$name.log" && break
            kill -0 $pid 2>/dev/null || break
            sleep 0.1
        done
        sleep 1
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
        if ! grep -q "platformthemes" "$home/$name.log"; then
            echo "plugin-beside: $name never looked for a platform theme" >&2
            cat "$home/$name.log" >&2
            status=1
        elif [[ -e $home/marker ]]; then
            echo "plugin-beside: $name loaded the plugin beside it: $(cat "$home/marker")" >&2
            status=1
            rm "$home/marker"
        elif grep -q "$shared" "$home/$name.log"; then
            echo "plugin-beside: $name looked for plugins in its own folder:" >&2
            grep "$shared" "$home/$name.log" >&2
            status=1
        else
            echo "plugin-beside: $name looked only in $(grep -o "checking directory path \"[^\"]*platformthemes\"" \
                "$home/$name.log" | sort -u | tr "\n" " ")"
        fi
    done
    exit $status
' plugin-beside "$@"
