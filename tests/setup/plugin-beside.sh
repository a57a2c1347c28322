#!/bin/bash
# Setup and the program, copied into folders that all may write (mode 1777, on a private /opt in a
# mount namespace of its own), one of them named "sh:1" (Qt splits its plugin path at colons), run as
# root on an X server of their own (XDG_CURRENT_DESKTOP=GNOME) with a platform-theme and an
# image-format plugin that another user (uid 4242) put beside them, and a qt.conf of hers that names a
# plugin folder of hers: neither loads them nor looks there. A plain Qt program copied there does load
# them. Needs root: exits 77 (skipped) without it.
# Usage: plugin-beside.sh SETUP PROGRAM LIBRARY CONTROL THEME_PLUGIN IMAGE_PLUGIN
set -euo pipefail
export LC_ALL=C
(($# == 6)) || { echo "usage: $0 SETUP PROGRAM LIBRARY CONTROL THEME_PLUGIN IMAGE_PLUGIN" >&2; exit 2; }
if ((EUID != 0)); then
    echo "plugin-beside: a folder of another user and a private /opt need root; skipped"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
exec unshare -m --propagation private "$here/../with-x-server.sh" bash -c '
    set -euo pipefail
    setup=$1 program=$2 library=$3 control=$4 theme=$5 image=$6
    mount -t tmpfs -o size=256m,mode=0755 tmpfs /opt
    home=$(mktemp -d)
    trap "rm -rf \"$home\"" EXIT
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home \
        XDG_CACHE_HOME=$home/.cache QT_QPA_PLATFORM=xcb XDG_CURRENT_DESKTOP=GNOME \
        QT_QPA_PLATFORMTHEME=quorvelixmarker QT_DEBUG_PLUGINS=1 QUORVELIX_PLUGIN_MARKER=$home/marker \
        QUORVELIX_NO_MODAL=1
    status=0

    # Waits (up to two minutes, as the rest of the suite) until process $1 shows a window: by then
    # Qt has chosen its platform theme and the window has drawn its pictures.
    shows_window() {
        local pid=$1 name=$2 i
        for ((i = 0; i < 1200; i++)); do
            xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && return 0
            if ! kill -0 "$pid" 2>/dev/null; then
                echo "plugin-beside: $name ended while we waited for its window" >&2
                return 1
            fi
            sleep 0.1
        done
        echo "plugin-beside: $name showed no window within two minutes" >&2
        return 1
    }

    for folder in shared "sh:1"; do
        shared=/opt/$folder
        mkdir -m 1777 "$shared"
        cp "$setup" "$program" "$library" "$control" "$shared/"
        for plugins in "$shared" "$shared/hers"; do
            mkdir -p "$plugins/platformthemes" "$plugins/imageformats"
            cp "$theme" "$plugins/platformthemes/"
            cp "$image" "$plugins/imageformats/"
        done
        chown -R 4242:4242 "$shared/platformthemes" "$shared/imageformats" "$shared/hers"
        rm -f "$home/marker" "$shared/qt.conf"

        "$shared/$(basename "$control")" 2>"$home/control.log" || true
        for kind in "platform theme" "image format"; do
            if ! grep -q "^$kind loaded .* uid 0" "$home/marker" 2>/dev/null; then
                echo "plugin-beside: a plain Qt program in $shared did not load the $kind plugin beside it;" \
                    "the test proves nothing" >&2
                cat "$home/control.log" >&2
                exit 1
            fi
        done
        echo "plugin-beside: a plain Qt program in $shared loads them: $(tr "\n" " " <"$home/marker")"
        rm "$home/marker"
        # And a qt.conf that would move the plugin folder of Qt into hers.
        printf "[Paths]\nPlugins=%s\n" "$shared/hers" >"$shared/qt.conf"
        chown 4242:4242 "$shared/qt.conf"

        for name in "$(basename "$setup")" "$(basename "$program")"; do
            "$shared/$name" 2>"$home/$name.log" &
            pid=$!
            shows_window $pid "$name in $shared" || status=1
            kill $pid 2>/dev/null || true
            wait $pid 2>/dev/null || true
            if ! grep -q "platformthemes" "$home/$name.log"; then
                echo "plugin-beside: $name in $shared never looked for a platform theme" >&2
                cat "$home/$name.log" >&2
                status=1
            elif [[ -e $home/marker ]]; then
                echo "plugin-beside: $name in $shared loaded a plugin beside it: $(cat "$home/marker")" >&2
                status=1
                rm "$home/marker"
            elif grep -qF "$shared" "$home/$name.log"; then
                echo "plugin-beside: $name in $shared looked for plugins in its own folder:" >&2
                grep -F "$shared" "$home/$name.log" >&2
                status=1
            else
                echo "plugin-beside: $name in $shared looked only in $(grep -o "checking directory path \"[^\"]*\"" \
                    "$home/$name.log" | sort -u | sed "s/checking directory path //" | tr "\n" " ")"
            fi
        done
    done
    exit $status
' plugin-beside "$@"
