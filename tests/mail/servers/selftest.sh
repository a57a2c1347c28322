#!/bin/bash
# Checks the mail test servers with Python's own smtplib and poplib: a message arrives byte for byte,
# STLS verifies against the test CA only, the helpers and the refusal hook work, each hostile mode starts.
set -euo pipefail
export LC_ALL=C
HERE=$(cd "$(dirname "$0")" && pwd)
S=$(mktemp -d)
trap '"$HERE/mail-servers.sh" stop "$S"; rm -rf "$S"' EXIT
"$HERE/mail-servers.sh" start "$S" >/dev/null
set -a
. "$S/env"
set +a
printf 'From: x@localhost\r\nSubject: made elsewhere\r\n\r\nhi\r\n' >"$S/other.eml"

/usr/bin/python3 - "$HERE" "$S" <<'EOF'
import os, poplib, smtplib, ssl, subprocess, sys

here, state = sys.argv[1:]
env = os.environ

def pop(port=int(env["POP3_PORT"]), user="alice", tls=None):
    p = poplib.POP3("127.0.0.1", port, timeout=10)
    if tls:
        p.stls(tls)
    p.user(user)
    p.pass_(user + "-pw")
    return p

def check(cond, what):
    if not cond:
        sys.exit("selftest FAILED: " + what)

# Dot-stuffing, 8-bit bytes and a line of 998 octets must all come back unchanged.
msg = (b"From: x@localhost\r\nTo: alice@localhost\r\nSubject: round trip\r\n\r\n"
       b".leading dot\r\n..two\r\n\xe9t\xe9 \x80\xff\r\n" + b"Q" * 998 + b"\r\nend\r\n")
with smtplib.SMTP("127.0.0.1", int(env["SMTP_PORT"]), timeout=30) as s:
    s.sendmail("x@localhost", ["alice@localhost", "bob@127.0.0.1"], msg)
    # The standard limits stand, as real servers have them.
    try:
        s.sendmail("x@localhost", ["alice@localhost"], b"Subject: x\r\n\r\n" + b"Q" * 1000 + b"\r\n")
        check(False, "a line of 1000 octets accepted")
    except smtplib.SMTPDataError as e:
        check(e.smtp_code == 500, "a long line gave %d" % e.smtp_code)

    try:
        s.sendmail("x@localhost", ["nobody@localhost"], b"Subject: x\r\n\r\nx\r\n")
        check(False, "unknown user accepted")
    except smtplib.SMTPRecipientsRefused as e:
        check(e.recipients["nobody@localhost"][0] == 550, "unknown user not refused with 550")
    try:
        s.sendmail("x@localhost", ["refuse@localhost"], b"Subject: x\r\n\r\nx\r\n")
        check(False, "refuse hook accepted the data")
    except smtplib.SMTPDataError as e:
        check(e.smtp_code == 554, "refuse hook gave %d" % e.smtp_code)

with smtplib.SMTP("127.0.0.1", int(env["SMTP_PORT"]), timeout=30) as s:
    check(s.helo("jan doe")[0] == 501 and s.helo("jan_doe")[0] == 501, "a HELO argument that is no domain accepted")
    check(s.helo("jan-doe.example")[0] == 250 and s.helo("[127.0.0.1]")[0] == 250, "a domain refused in HELO")

def retr_all(p):
    return [b"\r\n".join(p.retr(int(line.split()[0]))[1]) + b"\r\n" for line in p.list()[1]]

p = pop()
check(retr_all(p) == [msg], "plain POP3 did not return the message byte for byte")
p.quit()
p = pop(user="bob")
check(retr_all(p) == [msg], "bob@127.0.0.1 not delivered")
p.quit()

# STLS: the test CA verifies the server; the system's CAs must not.
p = pop(int(env["POP3S_PORT"]), tls=ssl.create_default_context(cafile=env["MAIL_CA"]))
check(retr_all(p) == [msg], "STLS POP3 did not return the message")
p.quit()
try:
    pop(int(env["POP3S_PORT"]), tls=ssl.create_default_context())
    check(False, "STLS verified without the test CA")
except ssl.SSLCertVerificationError as e:
    check("CERTIFICATE_VERIFY_FAILED" in str(e), str(e))

# DELE takes effect at QUIT.
p = pop()
p.dele(1)
p.quit()
p = pop()
check(p.stat()[0] == 0, "DELE + QUIT left the message")
p.quit()

# deliver and clear, as tests with foreign messages use them.
tool = os.path.join(here, "mail-servers.sh")
subprocess.run([tool, "deliver", state, "carol", os.path.join(state, "other.eml")], check=True)
p = pop(user="carol")
check(retr_all(p) == [open(os.path.join(state, "other.eml"), "rb").read()], "deliver")
p.quit()
subprocess.run([tool, "clear", state, "carol"], check=True)
p = pop(user="carol")
check(p.stat()[0] == 0, "clear")
p.quit()

# Every hostile mode starts and says its port.
hostile = os.path.join(here, "hostile_server.py")
modes = [("pop3", m) for m in ("silent", "long-line", "endless-reply", "garbage", "close-mid-message",
                               "huge-size", "bad-stat")]
modes += [("smtp", m) for m in ("silent", "long-line", "endless-reply", "garbage", "close-mid-message")]
procs = [subprocess.Popen(["/usr/bin/python3", hostile, "--protocol", pr, "--mode", m], stdout=subprocess.PIPE)
         for pr, m in modes]
for (pr, m), proc in zip(modes, procs):
    line = proc.stdout.readline().decode()
    proc.kill()
    proc.wait()
    check(line.startswith("PORT ") and int(line.split()[1]) > 0, f"hostile {pr} {m} printed {line!r}")
EOF
echo "mail servers selftest passed"
