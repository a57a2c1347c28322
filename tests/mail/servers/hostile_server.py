#!/usr/bin/python3
"""A POP3 or SMTP server that misbehaves on purpose, for the mail client's robustness tests.

It speaks correct protocol until the client reaches the point MODE is about, then misbehaves there.
Prints "PORT <n>" on its first line and serves until killed.
"""
import argparse
import asyncio
import os
import random
import ssl

MODES = {
    "pop3": ["silent", "long-line", "endless-reply", "garbage", "close-mid-message", "huge-size", "bad-stat",
             "stls-injection", "trickle-greeting", "trickle-line", "slow-retr", "stall-retr",
             "slow-top"],
    "smtp": ["silent", "long-line", "endless-reply", "garbage", "close-mid-message", "helo-refused",
             "trickle-greeting"],
}
HUGE = 5000000000  # more than 32 bits can count


def message(n, top=False):
    head = f"From: sender@localhost\r\nTo: alice@localhost\r\nSubject: message {n}\r\n\r\n".encode()
    return head if top else head + b"x" * (98 - len(head)) + b"\r\n"  # 100 octets, as STAT says


def with_attachment(n):
    """A message with one attachment, as slow-retr sends it line by line."""
    return (f"From: Sender <sender@localhost>\r\nTo: heidi@localhost\r\nSubject: slow {n}\r\n"
            "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
            "--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nthe text\r\n"
            "--b\r\nContent-Type: application/octet-stream; name=\"slow.bin\"\r\n"
            "Content-Disposition: attachment; filename=\"slow.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            + "".join("QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB\r\n" for _ in range(30))
            + "--b--\r\n").encode()


SLOW_TOP_COUNT = 60


def numbered(n):
    """Message n with its number in its subject and in its text."""
    return (f"From: Sender {n} <sender{n}@localhost>\r\nSubject: message {n}\r\n\r\n".encode(),
            f"body {n}\r\n".encode())


def garbage():
    # Starts with NUL so it never reads as "+OK" or a reply code; lone CR and LF inside.
    return b"\x00\xff" + os.urandom(random.randint(16, 512)) + b"\r\x00\n\r"


class Conn:
    log = None  # a file that gets every command line, when one is given

    def __init__(self, mode, reader, writer):
        self.mode, self.r, self.w = mode, reader, writer

    async def send(self, data):
        self.w.write(data.encode() if isinstance(data, str) else data)
        await self.w.drain()  # waits while the client does not read, so memory stays flat

    async def forever(self, make, delay=0.0):
        n = 0
        while True:
            await self.send(make(n))
            n += 1
            await asyncio.sleep(delay)

    async def trickle(self, data, delay=0.1):
        # One byte at a time, each soon after the last: the client never waits long for the next one.
        for i in range(len(data)):
            await self.send(data[i:i + 1])
            await asyncio.sleep(delay)

    async def command(self):
        line = await self.r.readline()
        if not line:
            raise ConnectionResetError
        if Conn.log:
            with open(Conn.log, "ab") as log:
                log.write(line.rstrip(b"\r\n") + b"\n")
        words = line.decode("latin-1").split()
        return (words[0].upper() if words else ""), words[1:]


async def pop3(c):
    if c.mode == "trickle-greeting":
        await c.trickle(b"+OK " + b"A" * 4000 + b"\r\n")
        return
    await c.send("+OK hostile POP3 ready\r\n")
    while True:
        cmd, args = await c.command()
        n = args[0] if args else "1"
        size = HUGE if c.mode == "huge-size" else 100
        if c.mode == "garbage":
            await c.send(garbage())
        elif cmd in ("USER", "PASS", "NOOP", "RSET", "DELE"):
            await c.send("+OK\r\n")
        elif cmd == "CAPA":
            stls = "STLS\r\n" if c.mode == "stls-injection" else ""
            await c.send(f"+OK\r\n{stls}USER\r\nTOP\r\nUIDL\r\n.\r\n")
        elif cmd == "STLS" and c.mode == "stls-injection":
            await stls_with_injection(c)
        elif cmd == "PASS" and c.mode == "stls-injection":
            await c.send("-ERR wrong password\r\n")
        elif cmd == "STAT" and c.mode == "slow-top":
            await c.send(f"+OK {SLOW_TOP_COUNT} {SLOW_TOP_COUNT * 100}\r\n")
        elif cmd == "STAT":
            await c.send({"huge-size": f"+OK 3 {HUGE}\r\n", "bad-stat": "+OK banana\r\n"}.get(c.mode, "+OK 3 300\r\n"))
        elif cmd in ("RETR", "TOP") and c.mode == "slow-top":
            # Each header block a moment after its "+OK", so that a list of them takes a while.
            head, body = numbered(n)
            await c.send(b"+OK\r\n")
            if cmd == "TOP":
                await asyncio.sleep(0.02)
            await c.send(head + (b"" if cmd == "TOP" else body) + b".\r\n")
        elif cmd in ("LIST", "UIDL"):
            value = (lambda i: size) if cmd == "LIST" else (lambda i: f"uid-{i}")
            await c.send(f"+OK {n} {value(n)}\r\n" if args else
                         "+OK\r\n" + "".join(f"{i} {value(i)}\r\n" for i in (1, 2, 3)) + ".\r\n")
        elif cmd in ("RETR", "TOP") and c.mode == "trickle-line":
            await c.send(b"+OK\r\n")
            await c.trickle(b"x" * 10**6)
        elif cmd == "RETR" and c.mode == "stall-retr":
            # The start of the message, then nothing more, while the connection stays open.
            await c.send(b"+OK\r\n" + message(n, top=True))
            await c.r.read()
            return
        elif cmd == "RETR" and c.mode == "slow-retr":
            await c.send(b"+OK\r\n")
            for line in with_attachment(n).split(b"\r\n"):
                await c.send(line + b"\r\n")
                await asyncio.sleep(0.05)
            await c.send(b".\r\n")
        elif cmd == "TOP" and c.mode == "slow-retr":
            await c.send(b"+OK\r\n" + with_attachment(n).split(b"\r\n\r\n")[0] + b"\r\n\r\n.\r\n")
        elif cmd in ("RETR", "TOP") and c.mode == "endless-reply":
            await c.send(b"+OK\r\n" + message(n, top=True))
            await c.forever(lambda n: b"endless line %d\r\n" % n)
        elif cmd == "RETR" and c.mode == "close-mid-message":
            await c.send(b"+OK\r\n" + message(n, top=True)[:-2])
            return
        elif cmd == "RETR" and c.mode == "huge-size":
            await c.send(f"+OK {HUGE} octets\r\n".encode() + message(n, top=True))
            await c.forever(lambda n: b"slow line %d\r\n" % n, delay=0.05)
        elif cmd in ("RETR", "TOP"):
            await c.send(b"+OK\r\n" + message(n, top=cmd == "TOP") + b".\r\n")
        elif cmd == "QUIT":
            await c.send("+OK bye\r\n")
            return
        else:
            await c.send("-ERR unknown command\r\n")


async def stls_with_injection(c):
    # Replies to USER, PASS, STAT and TOP slipped in behind the answer to STLS, before the handshake,
    # as someone on the network could; then real TLS with the test mail servers' certificate, behind
    # which the password is refused.
    injected = "+OK\r\n+OK\r\n+OK 1 100\r\n+OK\r\nSubject: injected\r\n\r\n.\r\n"
    await c.send("+OK begin TLS\r\n" + injected)
    state = os.environ["QUORVELIX_MAIL_STATE"]
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(f"{state}/server.pem", f"{state}/server.key")
    await c.w.start_tls(context)


async def skip_data(c):
    # Reads the message up to its final "." line without caring about line lengths.
    tail = b"\r\n"
    while b"\r\n.\r\n" not in tail:
        chunk = await c.r.read(65536)
        if not chunk:
            raise ConnectionResetError
        tail = tail[-4:] + chunk


async def smtp(c):
    if c.mode == "trickle-greeting":
        await c.trickle(b"220 " + b"A" * 4000 + b"\r\n")
        return
    await c.send("220 localhost hostile ESMTP\r\n")
    while True:
        cmd, args = await c.command()
        if c.mode == "garbage":
            await c.send(garbage())
        elif cmd == "HELO" and c.mode == "helo-refused" and args != ["retry-user"]:
            # Only the user name "retry-user" is let in: the client's retry with another name.
            await c.send("550 Not you\r\n")
        elif cmd == "EHLO":
            await c.send("250-localhost\r\n250 8BITMIME\r\n")
        elif cmd in ("HELO", "MAIL", "RCPT", "RSET", "NOOP"):
            await c.send("250 OK\r\n")
        elif cmd == "DATA":
            await c.send("354 End data with <CR><LF>.<CR><LF>\r\n")
            if c.mode == "close-mid-message":
                await c.r.read(1024)
                return
            await skip_data(c)
            if c.mode == "endless-reply":
                await c.forever(lambda n: b"250-still going %d\r\n" % n)
            await c.send("250 OK\r\n")
        elif cmd == "QUIT":
            await c.send("221 bye\r\n")
            return
        else:
            await c.send("502 unknown command\r\n")


async def serve(protocol, mode, reader, writer):
    c = Conn(mode, reader, writer)
    try:
        if mode == "silent":
            while await reader.read(65536):
                pass
        elif mode == "long-line":
            await c.send((b"+OK " if protocol == "pop3" else b"220 ") + b"A" * (10 * 2**20))
            await c.forever(lambda n: b"A" * 65536)
        else:
            await (pop3 if protocol == "pop3" else smtp)(c)
    # ValueError: a client line longer than the reader's limit; OSError: a failed TLS handshake
    except (OSError, ValueError):
        pass
    finally:
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--protocol", choices=MODES, required=True)
    parser.add_argument("--mode", required=True)
    parser.add_argument("--log", help="a file that gets every command line the clients send")
    args = parser.parse_args()
    Conn.log = args.log
    if args.mode not in MODES[args.protocol]:
        parser.error(f"{args.protocol} modes: {', '.join(MODES[args.protocol])}")
    server = await asyncio.start_server(
        lambda r, w: serve(args.protocol, args.mode, r, w), "127.0.0.1", 0, limit=2**20
    )
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
