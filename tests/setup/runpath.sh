#!/bin/bash
# Every binary that is run or carried looks for libraries beside itself and in the system's folders
# only: its RUNPATH is exactly $ORIGIN and it has no RPATH. Usage: runpath.sh FILE...
set -euo pipefail
export LC_ALL=C
status=0
for file; do
    runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    if readelf -d "$file" | grep -q '(RPATH)'; then
        echo "runpath: $file has an RPATH" >&2
        status=1
    elif [[ $runpath != '$ORIGIN' ]]; then
        echo "runpath: $file has RUNPATH '$runpath', not \$ORIGIN" >&2
        status=1
    else
        echo "$file: RUNPATH \$ORIGIN"
    fi
done
exit $status
