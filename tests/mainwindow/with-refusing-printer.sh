#!/bin/bash
# Runs a test program beside a CUPS server of its own (its own folder and socket) with one queue, the default,
# that refuses every job: QUORVELIX_REFUSING_PRINTER names it. Only where cupsd is not installed does the program
# run without it, and its refusing-printer test skips; a server that cannot make the queue fails the run with
# CUPS's own words.
set -u
# The socket's path must fit a socket address (108 bytes), whatever TMPDIR is: the server lives in /tmp.
dir=$(mktemp -d /tmp/qvcups.XXXXXX 2>/dev/null || mktemp -d)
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
# Runs a CUPS command until the server takes it: a server just started may refuse requests for a while
# although lpstat already calls it running. Its last output is kept in $dir/last.
until_taken() {
    local deadline=$((SECONDS + 120))
    until "$@" >"$dir/last" 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null || ((SECONDS >= deadline)); then
            return 1
        fi
        sleep 0.2
    done
}
no_queue() {
    echo "with-refusing-printer: the CUPS server could not make the refusing queue: $*" >&2
    cat "$dir/last" "$dir/cupsd.out" >&2
    tail -n 20 "$dir/log/error_log" >&2 2>/dev/null
    exit 1
}
if command -v cupsd >/dev/null && command -v lpadmin >/dev/null; then
    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/cupsd.out" 2>&1 &
    pid=$!
    until_taken lpstat -r || no_queue "lpstat -r"
    until_taken lpadmin -p refusing -E -v file:///dev/null || no_queue "lpadmin -p refusing"
    until_taken cupsreject refusing || no_queue "cupsreject refusing"
    until_taken lpadmin -d refusing || no_queue "lpadmin -d refusing"
    export QUORVELIX_REFUSING_PRINTER=refusing
else
    echo "with-refusing-printer: cupsd is not installed; the refusing-printer test skips" >&2
fi
"$@"
