#!/bin/bash
# Every binary that is run or carried looks for libraries beside itself and in the system's folders
# only: its RUNPATH is exactly $ORIGIN and it has no RPATH. The files after --none (Setup) look only
# in the system's folders: no RUNPATH at all. Usage: runpath.sh FILE... [--none FILE...]
set -euo pipefail
export LC_ALL=C
status=0 wanted='$ORIGIN'
for file; do
    if [[ $file == --none ]]; then
        wanted=
        continue
    fi
    runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    if readelf -d "$file" | grep -q '(RPATH)'; then
        echo "runpath: $file has an RPATH" >&2
        status=1
    elif [[ -z $wanted && -n $runpath ]]; then
        echo "runpath: $file has RUNPATH '$runpath', it should have none" >&2
        status=1
    elif [[ -z $wanted ]]; then
        echo "$file: no RUNPATH"
    elif [[ $runpath != "$wanted" ]]; then
        echo "runpath: $file has RUNPATH '$runpath', not \$ORIGIN" >&2
        status=1
    else
        echo "$file: RUNPATH \$ORIGIN"
    fi
done
exit $status
