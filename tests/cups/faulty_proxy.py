#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A scheduler gone wrong, on loopback only: passes IPP over HTTP between
its clients and a real cupsd's socket, byte for byte, until the N-th request
of one operation, then

  swallow  takes that request whole without passing it on and closes the
           connection, as a server that loses a job's document does;
  stall    lets DELAY seconds more through, then passes nothing more on
           any connection, old or new, as a scheduler that hangs.

  faulty_proxy.py UPSTREAM_SOCKET PORT_FILE OPERATION N ACTION [DELAY]

The port it listens on (127.0.0.1) is written to PORT_FILE. It ends by itself
after 120 seconds at most.
"""
import socket
import sys
import threading
import time

OPERATIONS = {
    "Create-Job": 0x0005,
    "Send-Document": 0x0006,
    "Get-Job-Attributes": 0x0009,
    "Get-Printer-Attributes": 0x000B,
}

upstream_path, port_file, operation, nth, action = sys.argv[1:6]
delay = float(sys.argv[6]) if len(sys.argv) > 6 else 0.0
wanted = OPERATIONS[operation]
nth = int(nth)
seen = 0
seen_lock = threading.Lock()
stalled = threading.Event()


def hold_while_stalled():
    while stalled.is_set():
        time.sleep(1)


class Requests:
    """Follows the requests on a client's stream: where each one's body
    starts, its operation, and where it ends (Content-Length or chunked)."""

    def __init__(self):
        self.buffer = b""
        self.state = "head"
        self.left = 0  # bytes of the body (or of the chunk) still to come
        self.chunked = False
        self.body = b""  # the body's first bytes, for the operation
        self.operation = None

    def feed(self, data):
        """Yields (bytes, operation or None, request ended) pieces."""
        self.buffer += data
        while self.buffer:
            if self.state == "head":
                end = self.buffer.find(b"\r\n\r\n")
                if end < 0:
                    return
                head = self.buffer[: end + 4]
                self.buffer = self.buffer[end + 4 :]
                lower = head.lower()
                self.chunked = b"transfer-encoding: chunked" in lower
                self.left = 0
                for line in lower.split(b"\r\n"):
                    if line.startswith(b"content-length:"):
                        self.left = int(line.split(b":", 1)[1])
                self.body = b""
                self.operation = None
                if self.chunked:
                    self.state = "size"
                elif self.left:
                    self.state = "data"
                else:
                    yield head, None, True
                    continue
                yield head, None, False
            elif self.state == "size":
                end = self.buffer.find(b"\r\n")
                if end < 0:
                    return
                line = self.buffer[: end + 2]
                self.buffer = self.buffer[end + 2 :]
                self.left = int(line.split(b";")[0].strip() or b"0", 16)
                if self.left == 0:
                    self.state = "trailer"
                else:
                    self.state = "data"
                yield line, self.operation, False
            elif self.state == "trailer":
                end = self.buffer.find(b"\r\n")
                if end < 0:
                    return
                line = self.buffer[: end + 2]
                self.buffer = self.buffer[end + 2 :]
                if line == b"\r\n":
                    self.state = "head"
                    yield line, self.operation, True
                else:
                    yield line, self.operation, False
            elif self.state == "data":
                if self.operation is None and len(self.body) + len(self.buffer) < 4 and len(self.buffer) < self.left:
                    return  # the operation's bytes are still to come
                piece = self.buffer[: self.left]
                if len(self.body) < 4:
                    self.body += piece[: 4 - len(self.body)]
                    if len(self.body) >= 4:
                        self.operation = int.from_bytes(self.body[2:4], "big")
                self.buffer = self.buffer[len(piece) :]
                self.left -= len(piece)
                ended = False
                if self.left == 0:
                    if self.chunked:
                        self.state = "crlf"
                    else:
                        self.state = "head"
                        ended = True
                yield piece, self.operation, ended
            elif self.state == "crlf":
                if len(self.buffer) < 2:
                    return
                self.buffer = self.buffer[2:]
                self.state = "size"
                yield b"\r\n", self.operation, False


def pump_to_client(upstream, client):
    try:
        while True:
            data = upstream.recv(65536)
            hold_while_stalled()
            if not data:
                break
            client.sendall(data)
    except OSError:
        pass
    try:
        client.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def serve(client):
    global seen
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    upstream.connect(upstream_path)
    threading.Thread(target=pump_to_client, args=(upstream, client), daemon=True).start()
    requests = Requests()
    swallowing = False
    counted = False
    try:
        while True:
            data = client.recv(65536)
            hold_while_stalled()
            if not data:
                break
            for piece, op, ended in requests.feed(data):
                if op == wanted and not counted:
                    counted = True
                    with seen_lock:
                        seen += 1
                        hit = seen == nth
                    if hit and action == "swallow":
                        swallowing = True
                    elif hit and action == "stall":
                        threading.Timer(delay, stalled.set).start()
                if not swallowing:
                    upstream.sendall(piece)
                if ended:
                    counted = False
                    if swallowing:
                        # The document is taken and never answered for.
                        client.close()
                        upstream.close()
                        return
    except OSError:
        pass
    try:
        upstream.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(port_file, "w") as out:
        out.write(str(listener.getsockname()[1]))
    listener.settimeout(1)
    end = time.monotonic() + 120
    while time.monotonic() < end:
        try:
            client, _ = listener.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(client,), daemon=True).start()


main()
