#!/bin/bash
# Real mail servers on 127.0.0.1 for the mail tests, all state kept in one folder:
#   start STATE_DIR             dovecot POP3 (plain), dovecot POP3 with STLS, SMTP into the same Maildirs;
#                               writes STATE_DIR/env (POP3_PORT POP3S_PORT SMTP_PORT MAIL_CA MAIL_ROOT);
#                               exits 77 without root
#   stop STATE_DIR              ends them
#   clear STATE_DIR USER        empties USER's mailbox
#   deliver STATE_DIR USER FILE puts FILE into USER's mailbox as a new message
set -euo pipefail
export LC_ALL=C # names and replies are matched as ASCII, whatever the user's language

# Each test suite has mailboxes of its own, so suites that run at the same time never meet:
# the components alice to erin, the send window ivan to peggy, the receive window frank to heidi.
USERS=(alice bob carol dave erin frank grace heidi ivan judy mike nina oscar peggy)
PY=/usr/bin/python3 # Debian's, which has aiosmtpd; another python3 may come first on PATH
HERE=$(cd "$(dirname "$0")" && pwd)

usage() {
    echo "usage: $0 start|stop STATE_DIR | clear STATE_DIR USER | deliver STATE_DIR USER FILE" >&2
    exit 2
}

die() {
    echo "mail-servers: $*" >&2
    exit 1
}

fail() {
    echo "mail-servers: $*" >&2
    stop_all
    exit 1
}

# A pid counts as gone once it is a zombie: whoever inherited it may never reap it.
alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

any_alive() {
    local pid
    for pid; do alive "$pid" && return 0; done
    return 1
}

stop_all() {
    [[ -f $S/pids ]] || return 0
    local pids i
    mapfile -t pids <"$S/pids"
    kill -TERM "${pids[@]}" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
        any_alive "${pids[@]}" || break
        sleep 0.1
    done
    if any_alive "${pids[@]}"; then kill -KILL "${pids[@]}" 2>/dev/null || true; fi
    rm -f "$S/pids"
}

# Polls until the server PID itself listens on PORT (someone else accepting there does not count);
# fails when the server ended first, as it does when another program took the port meanwhile.
wait_port() {
    local port=$1 pid=$2 name=$3 deadline=$((SECONDS + 15))
    until ss -Hltnp "sport = :$port" 2>/dev/null | grep -q "pid=$pid,"; do
        alive "$pid" || return 1
        ((SECONDS < deadline)) || fail "$name does not listen on port $port after 15 s; see its log in $S"
        sleep 0.05
    done
}

openssl_() {
    openssl "$@" 2>>"$S/openssl.log" || fail "openssl $1 failed; see $S/openssl.log"
}

make_certs() {
    local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes) # EC keys are made in milliseconds
    openssl_ req -x509 "${ec[@]}" -days 30 -subj "/CN=Quorvelix test CA" -keyout "$S/ca.key" -out "$S/ca.pem" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
    openssl_ req -new "${ec[@]}" -subj /CN=localhost -keyout "$S/server.key" -out "$S/server.csr"
    openssl_ x509 -req -in "$S/server.csr" -CA "$S/ca.pem" -CAkey "$S/ca.key" -CAcreateserial -days 30 \
        -out "$S/server.pem" -extfile <(printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" \
            "basicConstraints=CA:FALSE" "extendedKeyUsage=serverAuth" \
            "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid")
    # dovecot reads the key as root while parsing its config; nobody else needs it.
    chmod 600 "$S/ca.key" "$S/server.key"
}

# dovecot instance NAME on PORT, SSL yes|no. Both share the Maildirs; each keeps its own index and
# control files (UID lists), so the two never lock or rewrite each other's.
dovecot_conf() {
    local name=$1 port=$2 ssl=$3 d="$S/dovecot-$1" tls=""
    [[ $ssl == no ]] || tls="ssl_cert = <$S/server.pem
ssl_key = <$S/server.key"
    mkdir -p "$d/index" "$d/control"
    chown mail:mail "$d/index" "$d/control"
    # dovecot refuses anything after a "{" on the same line, so every brace has a line of its own.
    cat >"$d/dovecot.conf" <<EOF
protocols = pop3
listen = 127.0.0.1
base_dir = $d/run
state_dir = $d/state
log_path = $d/log
ssl = $ssl
$tls
disable_plaintext_auth = no
first_valid_uid = 8
mail_location = maildir:~/Maildir:INDEX=$d/index/%u:CONTROL=$d/control/%u
passdb {
  driver = passwd-file
  args = $S/users
}
userdb {
  driver = static
  args = uid=mail gid=mail home=$ROOT/%u
}
service pop3-login {
  inet_listener pop3 {
    port = $port
  }
  inet_listener pop3s {
    port = 0
  }
}
service anvil {
  chroot =
}
EOF
}

start() {
    if ((EUID != 0)); then
        echo "mail-servers: start needs root: dovecot and setpriv switch to user mail" >&2
        exit 77 # the tests that need the servers are skipped
    fi
    [[ ! -f $S/pids ]] || die "$S already has running servers"
    mkdir -p "$S"
    chmod 711 "$S" # dovecot's mail processes and the SMTP server run as user mail and must reach the Maildirs
    make_users
    make_certs
    # Free ports are picked, then bound by the servers: another program may take one in between, so a
    # start that loses a port is tried again on new ones.
    local attempt
    for attempt in 1 2 3 4 5; do
        start_servers && return 0
        stop_all
        echo "mail-servers: a port was taken meanwhile (attempt $attempt); trying new ports" >&2
    done
    fail "the servers did not start on free ports in 5 attempts; see the logs in $S"
}

make_users() {
    local u
    : >"$S/users"
    for u in "${USERS[@]}"; do
        mkdir -p "$ROOT/$u/Maildir/"{new,cur,tmp}
        echo "$u:{PLAIN}$u-pw" >>"$S/users"
    done
    chown -R mail:mail "$ROOT"
    chgrp dovecot "$S/users" # the auth process runs as user dovecot
    chmod 640 "$S/users"
    # A copy, so user mail can read it wherever the work tree lives.
    install -m 644 "$HERE/smtp_to_maildir.py" "$S/smtp_to_maildir.py"
}

# Starts the three servers on fresh ports; false when one of them could not take its port.
start_servers() {
    local u pop3 pop3s smtp
    read -r pop3 pop3s smtp < <("$PY" -c '
import socket
socks = [socket.socket() for _ in range(3)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in socks))')
    dovecot_conf plain "$pop3" no
    dovecot_conf stls "$pop3s" yes

    local -a pids
    dovecot -F -c "$S/dovecot-plain/dovecot.conf" </dev/null >"$S/dovecot-plain/out" 2>&1 &
    pids+=($!) && echo $! >>"$S/pids"
    dovecot -F -c "$S/dovecot-stls/dovecot.conf" </dev/null >"$S/dovecot-stls/out" 2>&1 &
    pids+=($!) && echo $! >>"$S/pids"
    setpriv --reuid=mail --regid=mail --clear-groups "$PY" "$S/smtp_to_maildir.py" --port "$smtp" --root "$ROOT" \
        </dev/null >"$S/smtp.log" 2>&1 &
    pids+=($!) && echo $! >>"$S/pids"

    wait_port "$pop3" "${pids[0]}" "dovecot (POP3)" || return 1
    wait_port "$pop3s" "${pids[1]}" "dovecot (POP3 with STLS)" || return 1
    wait_port "$smtp" "${pids[2]}" "SMTP server" || return 1

    printf '%s\n' "POP3_PORT=$pop3" "POP3S_PORT=$pop3s" "SMTP_PORT=$smtp" "MAIL_CA=$S/ca.pem" \
        "MAIL_ROOT=$ROOT" >"$S/env"
    echo "mail servers ready"
}

maildir_of() {
    [[ $1 =~ ^[a-z0-9]+$ && -d $ROOT/$1/Maildir ]] || die "no mailbox for user '$1'"
    echo "$ROOT/$1/Maildir"
}

(($# >= 2)) || usage
cmd=$1
S=$2
[[ $S == /* ]] || S="$PWD/$S" # dovecot wants absolute paths
ROOT="$S/mail"
case "$cmd" in
start) start ;;
stop) stop_all ;;
clear)
    (($# == 3)) || usage
    md=$(maildir_of "$3")
    rm -f -- "$md"/new/* "$md"/cur/*
    ;;
deliver)
    (($# == 4)) || usage
    md=$(maildir_of "$3")
    # dovecot numbers new messages by the time in their names, then by the rest of the name: one
    # reading of the clock, and a sequence number for two deliveries in the same microsecond.
    exec 9>>"$S/deliver.lock"
    flock 9
    seq=$(($(cat "$S/deliver.seq" 2>/dev/null || echo 0) + 1))
    echo "$seq" >"$S/deliver.seq"
    now=$(date +%s.%6N)
    name=$(printf '%s.M%sQ%09dP%dR%d.quorvelix' "${now%.*}" "${now#*.}" "$seq" $$ "$RANDOM")
    install -o mail -g mail -m 600 "$4" "$md/tmp/$name"
    mv "$md/tmp/$name" "$md/new/$name"
    flock -u 9
    ;;
*) usage ;;
esac
