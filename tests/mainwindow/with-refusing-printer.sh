#!/bin/bash
# Runs a test program beside a CUPS server of its own (its own folder and socket) with one queue, the default,
# that refuses every job: QUORVELIX_REFUSING_PRINTER names it. Where cupsd cannot run, the program runs without
# it and its refusing-printer test skips.
set -u
dir=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir"/{spool,tmp,cache,state,log,ppd}
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice Yes
CONF
export CUPS_SERVER=$dir/cups.sock
# cupsd, lpadmin and cupsreject live in /usr/sbin, which a user's PATH lacks; they run as that user here.
PATH=$PATH:/usr/sbin:/sbin
if command -v cupsd >/dev/null && command -v lpadmin >/dev/null; then
    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        lpstat -r >/dev/null 2>&1 && break
        sleep 0.1
    done
    if lpadmin -p refusing -E -v file:///dev/null >/dev/null 2>&1 && cupsreject refusing &&
        lpadmin -d refusing >/dev/null 2>&1; then
        export QUORVELIX_REFUSING_PRINTER=refusing
    fi
fi
"$@"
