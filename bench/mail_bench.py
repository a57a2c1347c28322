#!/usr/bin/python3
"""The cases of bench_mail with Python's standard library, against the same test servers.

  mail_bench.py ENV_FILE ATTACHMENT USER LIST_USER [WINDOW_USER...]
                                                     smtplib sends ATTACHMENT to USER, poplib takes it back and
                                                     writes it; then the subjects of LIST_USER's mailbox by TOP n 0,
                                                     and of each WINDOW_USER's (the peer of the receive window)
  mail_bench.py fill MAILDIR COUNT                   writes COUNT small messages into MAILDIR/new (run it as the
                                                     mailbox's owner)

Each case runs in a fresh process, so that its ru_maxrss is its own. Output: one "key<TAB>value" line a figure,
with the keys of bench_mail.
"""
import email
import email.policy
import filecmp
import os
import poplib
import resource
import smtplib
import subprocess
import sys
import tempfile
import time
from email.message import EmailMessage

LIST_ROUNDS = 3
CASE_SECONDS = 300


def emit(key, value):
    print(f"{key}\t{value}", flush=True)


def peak_mib():
    return f"{resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.1f}"  # KiB on Linux


def read_env(path):
    with open(path) as f:
        return dict(line.strip().split("=", 1) for line in f if "=" in line)


def log_in(env, user):
    pop = poplib.POP3("127.0.0.1", int(env["POP3_PORT"]))
    pop.user(user)
    pop.pass_(f"{user}-pw")
    return pop


# --- In the child: one case ---


def send(env, attachment, user):
    start = time.perf_counter()
    message = EmailMessage()
    message["From"] = "Sender <sender@localhost>"
    message["To"] = f"{user}@localhost"
    message["Subject"] = "A large attachment"
    message.set_content("The attachment follows.\n")
    with open(attachment, "rb") as f:
        data = f.read()
    message.add_attachment(data, maintype="application", subtype="octet-stream",
                           filename=os.path.basename(attachment))
    del data
    with smtplib.SMTP("127.0.0.1", int(env["SMTP_PORT"])) as smtp:
        smtp.send_message(message)
    emit("send_s", f"{time.perf_counter() - start:.3f}")
    emit("send_mib", peak_mib())


def receive(env, user, folder):
    start = time.perf_counter()
    pop = log_in(env, user)
    count, _ = pop.stat()
    if count != 1:
        raise RuntimeError(f"the mailbox holds {count} messages, not 1")
    _, lines, _ = pop.retr(1)
    message = email.message_from_bytes(b"\r\n".join(lines), policy=email.policy.default)
    del lines
    written = []
    for part in message.iter_attachments():
        # Only the last path component, as the components write it.
        path = os.path.join(folder, os.path.basename(part.get_filename() or "attachment"))
        with open(path, "wb") as f:
            f.write(part.get_content())
        written.append(path)
    pop.quit()
    emit("receive_s", f"{time.perf_counter() - start:.3f}")
    emit("receive_mib", peak_mib())
    emit("receive_file", written[0] if written else "")


def list_subjects(env, user):
    rounds = []
    all_found = True
    count = 0
    for _ in range(LIST_ROUNDS):
        pop = log_in(env, user)
        count, _ = pop.stat()
        subjects = []
        start = time.perf_counter()
        for n in range(1, count + 1):
            _, lines, _ = pop.top(n, 0)
            subjects.append(email.message_from_bytes(b"\r\n".join(lines), policy=email.policy.default)["Subject"])
        rounds.append(time.perf_counter() - start)
        pop.quit()
        all_found = all_found and sorted(subjects) == sorted(f"Message {i}" for i in range(1, count + 1))
    emit("list_s", f"{min(rounds):.3f}")
    emit("list_rounds", " ".join(f"{r:.3f}" for r in rounds))
    emit("list_count", count)
    emit("list_ok", "yes" if all_found else "no")


def listing(env, user):
    """The peer of the receive window's listing: TOP n 0 and the Subject of each, best of two rounds."""
    rounds = []
    subjects = []
    for _ in range(2):
        start = time.perf_counter()
        pop = log_in(env, user)
        count, _ = pop.stat()
        subjects = []
        for n in range(1, count + 1):
            _, lines, _ = pop.top(n, 0)
            subjects.append(email.message_from_bytes(b"\r\n".join(lines), policy=email.policy.default)["Subject"])
        rounds.append(time.perf_counter() - start)
        pop.quit()
    key = f"listing:{user}:"
    emit(key + "s", f"{min(rounds):.3f}")
    emit(key + "rounds", " ".join(f"{r:.3f}" for r in rounds))
    emit(key + "count", len(subjects))
    emit(key + "ms_per_row", f"{min(rounds) * 1000 / max(1, len(subjects)):.3f}")
    found = sorted(subjects) == sorted(f"Message {i}" for i in range(1, len(subjects) + 1))
    emit(key + "ok", "yes" if subjects and found else "no")


def run_case(name, env_file, attachment, user, list_user, folder):
    env = read_env(env_file)
    if name.startswith("listing="):
        listing(env, name.split("=", 1)[1])
    elif name == "idle":
        emit("baseline_mib", peak_mib())
    elif name == "send":
        send(env, attachment, user)
    elif name == "receive":
        receive(env, user, folder)
    elif name == "list":
        list_subjects(env, list_user)
    else:
        return 2
    return 0


# --- In the parent: the cases one after another ---


def run_child(name, arguments, folder):
    try:
        done = subprocess.run([sys.executable, __file__, name, *arguments, folder], timeout=CASE_SECONDS)
    except subprocess.TimeoutExpired:
        print(f"mail_bench.py: the {name} case passed {CASE_SECONDS} s, stopped", file=sys.stderr)
        return False
    return done.returncode == 0


def mailbox_bytes(env, user):
    maildir = os.path.join(env["MAIL_ROOT"], user, "Maildir")
    return sum(entry.stat().st_size for sub in ("new", "cur") for entry in os.scandir(os.path.join(maildir, sub)))


def run_parent(arguments):
    env_file, attachment, user, _ = arguments[:4]
    window_users, arguments = arguments[4:], arguments[:4]
    env = read_env(env_file)
    with tempfile.TemporaryDirectory() as folder:
        if not all(run_child(f"listing={u}", arguments, folder) for u in window_users):
            return 1
        if not (run_child("idle", arguments, folder) and run_child("send", arguments, folder)):
            return 1
        emit("message_bytes", mailbox_bytes(env, user))
        if not run_child("receive", arguments, folder):
            return 1
        written = os.path.join(folder, os.path.basename(attachment))
        same = os.path.exists(written) and filecmp.cmp(written, attachment, shallow=False)
        emit("receive_ok", "yes" if same else "no")
        return 0 if run_child("list", arguments, folder) else 1


def fill(maildir, count):
    """Small messages as a mailer would deliver them: written into tmp/, then moved into new/."""
    os.umask(0o077)  # as deliver leaves them: the owner's alone
    stamp = time.time_ns()
    for i in range(1, count + 1):
        name = f"{stamp // 10**9}.M{stamp % 10**9 // 1000}P{os.getpid()}Q{i}.quorvelix"
        text = (f"From: Sender <sender@localhost>\r\nTo: list@localhost\r\nSubject: Message {i}\r\n"
                f"Date: Thu, 15 Oct 1981 12:00:00 +0000\r\nMime-Version: 1.0\r\n"
                f"Content-Type: text/plain; charset=us-ascii\r\n\r\nThe text of message {i}.\r\n")
        tmp = os.path.join(maildir, "tmp", name)
        with open(tmp, "w", newline="") as f:
            f.write(text)
        os.rename(tmp, os.path.join(maildir, "new", name))


def main(argv):
    if len(argv) == 3 and argv[0] == "fill":
        fill(argv[1], int(argv[2]))
        return 0
    if len(argv) == 6 and "/" not in argv[0]:
        try:
            return run_case(*argv)
        except Exception as error:  # one line, as bench_mail reports a failure
            print(f"mail_bench.py {argv[0]}: {error}", file=sys.stderr)
            return 1
    if len(argv) >= 4:
        return run_parent(argv)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
