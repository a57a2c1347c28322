#!/usr/bin/python3
"""SMTP server for the mail tests: delivers each message byte for byte into MAIL_ROOT/<user>/Maildir/new.

aiosmtpd's own Mailbox handler rewrites line ends and headers, so the tests could not compare what was
sent with what arrives. RCPT refuse@localhost is accepted, but the message data sent to it is refused.
aiosmtpd's own limits stand (a line of at most 998 octets and its CRLF, 32 MiB of data), as real servers
have them. HELO takes a domain or an address literal only, as exim checks it. When a session has ended, so
that it can deliver nothing more, the client's port is added as a line to MAIL_ROOT/sessions-ended.
"""
import argparse
import asyncio
import itertools
import os
import re
import time

from aiosmtpd.smtp import SMTP

DOMAINS = {"localhost", "127.0.0.1", "[127.0.0.1]"}
# RFC 5321 4.1.3 and 2.3.5: an address literal, or labels of letters, digits and inner hyphens.
HELO_ARGUMENT = re.compile(r"\[[0-9.:a-fA-F]+\]|([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)*"
                           r"[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.?")


class TestSMTP(SMTP):
    def connection_made(self, transport):
        super().connection_made(transport)
        # The session's task ends (done or cancelled) only after any delivery it was making.
        session = self.session
        if self._handler_coroutine is not None:
            self._handler_coroutine.add_done_callback(lambda _: self.event_handler.session_ended(session.peer))


class MaildirHandler:
    def __init__(self, root):
        self.root = root
        self.seq = itertools.count()

    def split(self, address):
        local, _, domain = address.rpartition("@")
        return local.lower(), domain.lower()

    def is_refuse(self, address):
        return self.split(address) in {("refuse", d) for d in DOMAINS}

    def maildir(self, address):
        local, domain = self.split(address)
        # The name becomes a path: only plain user names, and only users that have a mailbox.
        if domain not in DOMAINS or not re.fullmatch(r"[a-z0-9]+", local):
            return None
        path = os.path.join(self.root, local, "Maildir")
        return path if os.path.isdir(path) else None

    async def handle_HELO(self, server, session, envelope, hostname):
        if not HELO_ARGUMENT.fullmatch(hostname):
            return "501 Syntactically invalid HELO argument(s)"
        session.host_name = hostname
        return "250 localhost"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if not self.is_refuse(address) and self.maildir(address) is None:
            return "550 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(self.is_refuse(r) for r in envelope.rcpt_tos):
            return "554 Message refused"
        for rcpt in envelope.rcpt_tos:
            self.deliver(self.maildir(rcpt), envelope.original_content)
        # Only now, with the message in new/, may the client hear that it was taken.
        return "250 OK"

    def session_ended(self, peer):
        with open(os.path.join(self.root, "sessions-ended"), "a") as f:
            f.write(f"{peer[1]}\n")

    def deliver(self, maildir, data):
        now = time.time_ns()
        name = f"{now // 10**9}.M{now % 10**9 // 1000}P{os.getpid()}Q{next(self.seq)}.quorvelix"
        tmp = os.path.join(maildir, "tmp", name)
        with open(tmp, "wb") as f:
            f.write(data)
        os.rename(tmp, os.path.join(maildir, "new", name))


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True, help="folder holding <user>/Maildir")
    args = parser.parse_args()
    loop = asyncio.get_running_loop()
    handler = MaildirHandler(args.root)
    server = await loop.create_server(
        lambda: TestSMTP(handler, enable_SMTPUTF8=True, hostname="localhost", loop=loop),
        "127.0.0.1",
        args.port,
    )
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
