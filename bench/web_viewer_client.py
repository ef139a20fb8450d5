#!/usr/bin/env python3
"""One browser watching the web console's live grid: logs in, opens /live/<n>.mjpg of every
camera given over HTTPS and reads every picture as fast as it comes, for a number of
seconds from when every stream is open ("ready" then). Prints the pictures read and the seconds it read them ("pictures N S") and, for one picture in `--sample`, a line
"<size> <hex of its last 64 bytes> <receipt, CLOCK_MONOTONIC microseconds>" so the bench
can find when the camera delivered it.

    web_viewer_client.py --port P --user U --password W --cameras 16 --seconds 20 [--source 127.0.0.2]

Each browser comes from an address of its own (--source, any 127.x.y.z on Linux), as browsers
on different machines do: the console caps the connections of one address.
"""
import argparse
import selectors
import socket
import ssl
import sys
import time
import urllib.parse


def tls():
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE  # the station's self-signed certificate, on loopback
    return context


def connect(port, source):
    raw = socket.create_connection(("127.0.0.1", port), timeout=15, source_address=(source, 0))
    raw.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
    return tls().wrap_socket(raw)


def login(port, user, password, source):
    s = connect(port, source)
    body = urllib.parse.urlencode({"user": user, "password": password}).encode()
    s.sendall(b"POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              b"Content-Length: " + str(len(body)).encode() + b"\r\nConnection: close\r\n\r\n" + body)
    answer = b""
    while b"\r\n\r\n" not in answer:
        chunk = s.recv(4096)
        if not chunk:
            break
        answer += chunk
    s.close()
    for line in answer.split(b"\r\n"):
        if line.lower().startswith(b"set-cookie: vc_session="):
            return line.split(b":", 1)[1].strip().split(b";")[0]
    sys.exit("login refused: " + answer.split(b"\r\n")[0].decode(errors="replace"))


class Stream:
    def __init__(self, port, cookie, camera, source):
        self.sock = connect(port, source)
        self.sock.sendall(b"GET /live/%d.mjpg HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: %s\r\n\r\n" % (camera, cookie))
        self.sock.setblocking(False)
        self.buffer = b""
        self.head_done = False
        self.pictures = 0

    def read(self, on_picture):
        try:
            while True:
                chunk = self.sock.recv(1 << 18)
                if not chunk:
                    return False
                self.buffer += chunk
        except (ssl.SSLWantReadError, BlockingIOError):
            pass
        now = time.monotonic_ns() // 1000
        if not self.head_done:
            end = self.buffer.find(b"\r\n\r\n")
            if end < 0:
                return True
            if not self.buffer.startswith(b"HTTP/1.1 200"):
                sys.exit("stream refused: " + self.buffer[:end].decode(errors="replace"))
            self.buffer = self.buffer[end + 4:]
            self.head_done = True
        while True:
            at = self.buffer.find(b"Content-Length: ")
            if at < 0:
                return True
            end = self.buffer.find(b"\r\n\r\n", at)
            if end < 0:
                return True
            length = int(self.buffer[at + 16:end])
            if len(self.buffer) < end + 4 + length + 2:
                return True
            picture = self.buffer[end + 4:end + 4 + length]
            self.buffer = self.buffer[end + 4 + length + 2:]
            self.pictures += 1
            on_picture(picture, now)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--cameras", type=int, default=16)
    p.add_argument("--seconds", type=float, default=20)
    p.add_argument("--sample", type=int, default=5)
    p.add_argument("--source", default="127.0.0.1")
    a = p.parse_args()
    cookie = login(a.port, a.user, a.password, a.source)
    streams = [Stream(a.port, cookie, n, a.source) for n in range(a.cameras)]
    print("ready", flush=True)  # logged in and every stream asked for: the bench measures from here
    selector = selectors.DefaultSelector()
    for s in streams:
        selector.register(s.sock, selectors.EVENT_READ, s)
    samples = []
    seen = [0]

    def on_picture(picture, now):
        seen[0] += 1
        if seen[0] % a.sample == 0:
            samples.append("%d %s %d" % (len(picture), picture[-64:].hex(), now))

    start = time.monotonic()
    end = start + a.seconds
    while time.monotonic() < end:
        for key, _ in selector.select(timeout=0.5):
            key.data.read(on_picture)
    print("pictures %d %.3f" % (sum(s.pictures for s in streams), time.monotonic() - start))
    print("\n".join(samples))


if __name__ == "__main__":
    main()
