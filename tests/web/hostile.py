#!/usr/bin/env python3
"""One hostile client of matrix-web, as its own process: it does one bad thing for at most
--seconds and exits, printing what the service answered (if anything) on its last line."""
import argparse
import base64
import os
import socket
import struct
import time

CHUNK = b"x" * 65536


def connect(args):
    s = socket.create_connection((args.host, args.port), timeout=args.seconds,
                                 source_address=(args.source, 0))
    s.settimeout(0.2)
    return s


def head(args, method="PUT", path="/api/v1/outputs/1/input", extra=b""):
    return (f"{method} {path} HTTP/1.1\r\nHost: {args.host}:{args.port}\r\n".encode() + extra)


def first_status(data):
    return data.split(b" ", 2)[1].decode() if data.startswith(b"HTTP/1.1 ") else "none"


def pump(s, deadline, payload, limit=None, read=True):
    """Sends `payload` repeatedly until the deadline, the limit or the connection's end."""
    sent, got = 0, b""
    while time.time() < deadline and (limit is None or sent < limit):
        try:
            sent += s.send(payload if limit is None else payload[: limit - sent])
        except socket.timeout:
            pass
        except OSError:
            break
        if read:
            try:
                chunk = s.recv(65536)
                if not chunk:
                    break
                got += chunk
            except socket.timeout:
                pass
            except OSError:
                break
    return sent, got


def body(args):
    s = connect(args)
    s.sendall(head(args, extra=f"Content-Length: {args.size}\r\n\r\n".encode()))
    sent, got = pump(s, time.time() + args.seconds, CHUNK, args.size)
    print(f"sent {sent} status {first_status(got)}")


def chunked(args):
    s = connect(args)
    s.sendall(head(args, extra=b"Transfer-Encoding: chunked\r\n\r\n"))
    chunk = b"%x\r\n" % len(CHUNK) + CHUNK + b"\r\n"
    sent, got = pump(s, time.time() + args.seconds, chunk, args.size)
    print(f"sent {sent} status {first_status(got)}")


def headers(args):
    s = connect(args)
    s.sendall(head(args, "GET", "/api/v1/status"))
    sent, got = pump(s, time.time() + args.seconds, b"X-Filler: " + b"y" * 1000 + b"\r\n", args.size)
    print(f"sent {sent} status {first_status(got)}")


def line(args):
    s = connect(args)
    s.sendall(b"GET /")
    sent, got = pump(s, time.time() + args.seconds, b"a" * 4096, args.size)
    print(f"sent {sent} status {first_status(got)}")


def noread(args):
    """Pipelined requests whose answers are never read."""
    s = connect(args)
    request = head(args, "GET", "/api/v1/openapi.json", b"\r\n")
    sent, _ = pump(s, time.time() + args.seconds, request * 64, args.size, read=False)
    print(f"sent {sent}")


def ws_open(args):
    s = connect(args)
    key = base64.b64encode(os.urandom(16))
    s.sendall(head(args, "GET", "/api/v1/events", b"Upgrade: websocket\r\nConnection: Upgrade\r\n"
                   b"Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + key + b"\r\n\r\n"))
    got = b""
    deadline = time.time() + 5
    while b"\r\n\r\n" not in got and time.time() < deadline:
        try:
            got += s.recv(4096)
        except socket.timeout:
            pass
        except OSError:
            # Refused at a connection cap while fifty others attack: the service's right.
            return None, "closed"
    return s, first_status(got)


def frame(opcode, payload, final):
    mask = os.urandom(4)
    masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    first = (0x80 if final else 0) | opcode
    if len(payload) < 126:
        header = struct.pack("!BB", first, 0x80 | len(payload))
    else:
        header = struct.pack("!BBH", first, 0x80 | 126, len(payload))
    return header + mask + masked


def wsmessage(args):
    """A text message that never ends: one non-final frame, then continuation frames."""
    s, status = ws_open(args)
    if s is None:
        print(f"status {status}")
        return
    try:
        s.sendall(frame(1, b"a" * 1000, False))
    except OSError:
        print(f"status {status} closed")
        return
    sent, _ = pump(s, time.time() + args.seconds, frame(0, b"b" * 16000, False), args.size)
    print(f"sent {sent} status {status}")


def wsping(args):
    """Pings whose pongs are never read."""
    s, status = ws_open(args)
    if s is None:
        print(f"status {status}")
        return
    sent, _ = pump(s, time.time() + args.seconds, frame(9, b"p" * 125, True) * 256, args.size,
                   read=False)
    print(f"sent {sent} status {status}")


def hold(args):
    """Opens --size connections and holds them, sending nothing; prints how many stayed open."""
    held = []
    for _ in range(args.size):
        try:
            held.append(socket.create_connection((args.host, args.port), timeout=2,
                                                 source_address=(args.source, 0)))
        except OSError:
            break
    print(f"opened {len(held)}", flush=True)
    time.sleep(args.seconds)
    alive = 0
    for s in held:
        s.setblocking(False)
        try:
            alive += 0 if s.recv(1) == b"" else 1
        except BlockingIOError:
            alive += 1
        except OSError:
            pass
    print(f"opened {len(held)} open {alive}")


def slow(args):
    """A head sent one byte at a time, never finished."""
    s = connect(args)
    deadline = time.time() + args.seconds
    data = head(args, "GET", "/api/v1/status")
    i = 0
    closed = "no"
    while time.time() < deadline:
        try:
            s.send(data[i % len(data): i % len(data) + 1])
            i += 1
            time.sleep(0.2)
            if s.recv(1) == b"":
                closed = "yes"
                break
        except socket.timeout:
            pass
        except OSError:
            closed = "yes"
            break
    print(f"closed {closed}")


MODES = {f.__name__: f for f in (body, chunked, headers, line, noread, wsmessage, wsping, hold, slow)}

if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=MODES)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--source", default="127.0.0.1", help="the address to send from")
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--size", type=int, default=None)
    p.add_argument("--seconds", type=float, default=5)
    args = p.parse_args()
    MODES[args.mode](args)
