#!/bin/bash
# Setup as root into the folder it proposes (/opt/Quorvelix) that another user made, and into /opt/a/Quorvelix
# when another user makes /opt/a while Setup asks, and into folders that are swapped for another user's at
# each step of the walk and before each use of what it opened: the tests run in
# a mount namespace whose /opt is an empty tmpfs of its own, so the machine's /opt is never touched.
# Needs root: exits 77 (skipped) without it. Usage: proposed-folder.sh TST_SETUP
set -euo pipefail
(($# == 1)) || { echo "usage: $0 TST_SETUP" >&2; exit 2; }
if ((EUID != 0)); then
    echo "proposed-folder: a folder of another user and a private /opt need root; skipped"
    exit 77
fi
exec unshare -m --propagation private bash -c '
    mount -t tmpfs -o size=64m,mode=0755 tmpfs /opt
    QUORVELIX_PRIVATE_OPT=1 exec "$1" proposedFolderOfAnotherUser optFolderMadeWhileAsked \
        folderSwappedDuringTheWalk folderSwappedBeforeEachUse
' proposed-folder "$1"
