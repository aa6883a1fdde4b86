"""A file server on 127.0.0.1 that resets connections: it picks KILLS random offsets of the file
(with SEED) and, the first time any answer reaches one of them, resets that connection there (TCP
RST). Every offset is used once, so a client that completes the file has gone through exactly KILLS
resets, wherever its connections and ranges fall. GET and HEAD of /<name> with single byte ranges,
an ETag, one request per connection.

Usage: killserver.py FILE KILLS [SEED]  -> prints "<port> <process id>" on its first line (the
interpreter may be started through a wrapper, so stop it by that id), then serves until killed; on
SIGTERM or SIGINT it prints "kills <n>" (the offsets reached) and exits.
"""
import bisect
import os
import random
import signal
import socket
import socketserver
import struct
import sys
import threading
import time

CHUNK = 64 * 1024


class State:
    def __init__(self, path, kills, seed):
        self.path = path
        self.size = os.path.getsize(path)
        self.name = "/" + os.path.basename(path)
        self.etag = '"%x-%x"' % (self.size, int(os.path.getmtime(path)))
        rng = random.Random(seed)
        self.kills = sorted(rng.randrange(1, self.size) for _ in range(kills)) if self.size > 1 else []
        self.done = 0
        self.lock = threading.Lock()

    def next_kill(self, at):
        """The next unused offset at or after `at` (taken when it is `at` itself), or None."""
        with self.lock:
            i = bisect.bisect_left(self.kills, at)
            if i == len(self.kills):
                return None
            offset = self.kills[i]
            if offset == at:
                del self.kills[i]
                self.done += 1
            return offset


def parse_range(value, size):
    if not value or not value.startswith("bytes=") or "," in value:
        return None
    first, _, last = value[6:].strip().partition("-")
    try:
        if first == "":
            n = int(last)
            return (max(0, size - n), size - 1) if n > 0 else None
        first = int(first)
        last = min(int(last), size - 1) if last else size - 1
    except ValueError:
        return None
    if first >= size or last < first:
        return None
    return first, last


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        state = self.server.state
        sock = self.request
        head = b""
        while b"\r\n\r\n" not in head:
            data = sock.recv(4096)
            if not data or len(head) > 65536:
                return
            head += data
        lines = head.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
        method, path = lines[0].split(" ")[:2]
        headers = {}
        for line in lines[1:]:
            key, _, value = line.partition(":")
            headers[key.strip().lower()] = value.strip()
        if path != state.name:
            sock.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        size = state.size
        wanted = parse_range(headers.get("range"), size)
        if_range = headers.get("if-range")
        if wanted and if_range and if_range != state.etag:
            wanted = None
        if headers.get("range") and wanted is None and not if_range:
            sock.sendall(("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */%d\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n" % size).encode())
            return
        first, last = wanted if wanted else (0, size - 1)
        status = "206 Partial Content" if wanted else "200 OK"
        answer = "HTTP/1.1 %s\r\nContent-Length: %d\r\nAccept-Ranges: bytes\r\nETag: %s\r\n" % (
            status, last - first + 1, state.etag)
        if wanted:
            answer += "Content-Range: bytes %d-%d/%d\r\n" % (first, last, size)
        answer += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n"
        sock.sendall(answer.encode())
        if method == "HEAD":
            return
        with open(state.path, "rb") as f:
            at = first
            f.seek(at)
            while at <= last:
                kill = state.next_kill(at)
                if kill == at:
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    return  # closing now sends a reset
                n = min(CHUNK, last + 1 - at)
                if kill is not None:
                    n = min(n, kill - at)
                data = f.read(n)
                if not data:
                    return
                try:
                    sock.sendall(data)
                except OSError:
                    return
                at += len(data)
        try:
            sock.shutdown(socket.SHUT_WR)
            sock.settimeout(2)
            while sock.recv(4096):
                pass
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    state = State(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    server = Server(("127.0.0.1", 0), Handler)
    server.state = state

    def stop(*_):
        print("kills %d" % state.done, flush=True)
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    # A server whose script has gone (killed, or failed) must not outlive it.
    parent = os.getppid()

    def orphaned():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(1)

    threading.Thread(target=orphaned, daemon=True).start()
    print(server.server_address[1], os.getpid(), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
