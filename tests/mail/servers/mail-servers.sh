#!/bin/bash
# Real mail servers on 127.0.0.1 for the mail tests. STATE_DIR names them; what the servers read and write
# (Maildirs, certificates, configurations, logs) lives in a folder of its own under /tmp, which user mail can
# reach whatever the modes of the folders above STATE_DIR (a clone in a 0700 home):
#   start STATE_DIR             dovecot POP3 (plain), dovecot POP3 with STLS, SMTP into the same Maildirs;
#                               writes STATE_DIR/env (POP3_PORT POP3S_PORT SMTP_PORT MAIL_CA MAIL_ROOT);
#                               exits 77 without root
#   stop STATE_DIR              ends them and removes their folder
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

# The server's own words: the last lines of its logs.
server_words() {
    local log
    for log; do
        [[ -s $log ]] && tail -n 20 "$log" | sed "s|^|  ${log#"$D/"}: |" >&2
    done
    return 0
}

# Polls until the server PID itself listens on PORT (someone else accepting there does not count).
# Returns 1 when the server ended because another program took the port meanwhile; any other end, or a
# server that never listens, fails the start with the server's own words.
wait_port() {
    local port=$1 pid=$2 name=$3 deadline=$((SECONDS + 60))
    shift 3
    until ss -Hltnp "sport = :$port" 2>/dev/null | grep -q "pid=$pid,"; do
        if ! alive "$pid"; then
            if grep -qis "address already in use" "$@" || ss -Hltn "sport = :$port" 2>/dev/null | grep -q .; then
                echo "mail-servers: $name lost port $port to another program" >&2
                return 1
            fi
            echo "mail-servers: $name ended before it listened on port $port:" >&2
            server_words "$@"
            fail "$name did not start"
        fi
        if ((SECONDS >= deadline)); then
            echo "mail-servers: $name does not listen on port $port after 60 s:" >&2
            server_words "$@"
            fail "$name did not start"
        fi
        sleep 0.05
    done
}

openssl_() {
    openssl "$@" 2>>"$D/openssl.log" || { server_words "$D/openssl.log"; fail "openssl $1 failed"; }
}

make_certs() {
    local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes) # EC keys are made in milliseconds
    openssl_ req -x509 "${ec[@]}" -days 30 -subj "/CN=Quorvelix test CA" -keyout "$D/ca.key" -out "$D/ca.pem" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
    openssl_ req -new "${ec[@]}" -subj /CN=localhost -keyout "$D/server.key" -out "$D/server.csr"
    openssl_ x509 -req -in "$D/server.csr" -CA "$D/ca.pem" -CAkey "$D/ca.key" -CAcreateserial -days 30 \
        -out "$D/server.pem" -extfile <(printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" \
            "basicConstraints=CA:FALSE" "extendedKeyUsage=serverAuth" \
            "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid")
    # dovecot reads the key as root while parsing its config; nobody else needs it.
    chmod 600 "$D/ca.key" "$D/server.key"
}

# dovecot instance NAME on PORT, SSL yes|no. Both share the Maildirs; each keeps its own index and
# control files (UID lists), so the two never lock or rewrite each other's.
dovecot_conf() {
    local name=$1 port=$2 ssl=$3 d="$D/dovecot-$1" tls=""
    [[ $ssl == no ]] || tls="ssl_cert = <$D/server.pem
ssl_key = <$D/server.key"
    mkdir -p "$d/index" "$d/control"
    rm -f "$d/log" # a new attempt tells only its own words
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
  args = $D/users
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
    # Under /tmp whatever TMPDIR says: user mail must reach it, and dovecot's sockets need a short path.
    D=$(mktemp -d /tmp/quorvelix-mail.XXXXXXXX) || die "cannot make a folder in /tmp"
    echo "$D" >"$S/data"
    ROOT="$D/mail"
    chmod 711 "$D" # dovecot's mail processes and the SMTP server run as user mail and must reach the Maildirs
    make_users
    make_certs
    # Free ports are picked, then bound by the servers: another program may take one in between, so a
    # start that loses a port is tried again on new ones.
    local attempt
    for attempt in 1 2 3 4 5; do
        start_servers && return 0
        stop_all
        echo "mail-servers: trying new ports (attempt $attempt)" >&2
    done
    fail "the servers did not start on free ports in 5 attempts"
}

make_users() {
    local u
    : >"$D/users"
    for u in "${USERS[@]}"; do
        mkdir -p "$ROOT/$u/Maildir/"{new,cur,tmp}
        echo "$u:{PLAIN}$u-pw" >>"$D/users"
    done
    chown -R mail:mail "$ROOT"
    chgrp dovecot "$D/users" # the auth process runs as user dovecot
    chmod 640 "$D/users"
    # A copy, so user mail can read it wherever the work tree lives.
    install -m 644 "$HERE/smtp_to_maildir.py" "$D/smtp_to_maildir.py"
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
    dovecot -F -c "$D/dovecot-plain/dovecot.conf" </dev/null >"$D/dovecot-plain/out" 2>&1 &
    pids+=($!) && echo $! >>"$S/pids"
    dovecot -F -c "$D/dovecot-stls/dovecot.conf" </dev/null >"$D/dovecot-stls/out" 2>&1 &
    pids+=($!) && echo $! >>"$S/pids"
    setpriv --reuid=mail --regid=mail --clear-groups "$PY" "$D/smtp_to_maildir.py" --port "$smtp" --root "$ROOT" \
        </dev/null >"$D/smtp.log" 2>&1 &
    pids+=($!) && echo $! >>"$S/pids"

    wait_port "$pop3" "${pids[0]}" "dovecot (POP3)" "$D/dovecot-plain/out" "$D/dovecot-plain/log" || return 1
    wait_port "$pop3s" "${pids[1]}" "dovecot (POP3 with STLS)" "$D/dovecot-stls/out" "$D/dovecot-stls/log" ||
        return 1
    wait_port "$smtp" "${pids[2]}" "SMTP server" "$D/smtp.log" || return 1

    printf '%s\n' "POP3_PORT=$pop3" "POP3S_PORT=$pop3s" "SMTP_PORT=$smtp" "MAIL_CA=$D/ca.pem" \
        "MAIL_ROOT=$ROOT" >"$S/env"
    echo "mail servers ready"
}

maildir_of() {
    [[ -n $D ]] || die "no servers were started in $S"
    [[ $1 =~ ^[a-z0-9]+$ && -d $ROOT/$1/Maildir ]] || die "no mailbox for user '$1'"
    echo "$ROOT/$1/Maildir"
}

(($# >= 2)) || usage
cmd=$1
S=$2
[[ $S == /* ]] || S="$PWD/$S" # dovecot wants absolute paths
D=""
[[ $cmd == start || ! -f $S/data ]] || D=$(cat "$S/data")
ROOT="$D/mail"

# Removes the servers' folder, when it is one that start made.
remove_data() {
    [[ $D == /tmp/quorvelix-mail.* && -d $D && ! -L $D ]] && rm -rf -- "$D"
    rm -f "$S/data" "$S/env"
}

case "$cmd" in
start) start ;;
stop)
    stop_all
    remove_data
    ;;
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
    exec 9>>"$D/deliver.lock"
    flock 9
    seq=$(($(cat "$D/deliver.seq" 2>/dev/null || echo 0) + 1))
    echo "$seq" >"$D/deliver.seq"
    now=$(date +%s.%6N)
    name=$(printf '%s.M%sQ%09dP%dR%d.quorvelix' "${now%.*}" "${now#*.}" "$seq" $$ "$RANDOM")
    install -o mail -g mail -m 600 "$4" "$md/tmp/$name"
    mv "$md/tmp/$name" "$md/new/$name"
    flock -u 9
    ;;
*) usage ;;
esac
