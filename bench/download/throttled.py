"""A file server on 127.0.0.1 that limits each TCP connection, not each request, to RATE bytes
per second, with no allowance at the start of a request: a connection's budget is a token bucket
that fills at RATE and holds at most BURST bytes, kept across the requests of a kept-alive
connection. N connections can therefore never fetch more than N times what one can, however the
client cuts its requests. GET and HEAD, with single byte ranges.

Usage: throttled.py ROOT RATE_BYTES_PER_S  -> prints the port on its first line, serves until killed.
"""
import asyncio
import email.utils
import os
import sys
import time

CHUNK = 16 * 1024
BURST = 64 * 1024


class Bucket:
    def __init__(self, rate):
        self.rate = rate
        self.tokens = 0.0
        self.stamp = time.monotonic()

    async def take(self, n):
        while True:
            now = time.monotonic()
            self.tokens = min(BURST, self.tokens + (now - self.stamp) * self.rate)
            self.stamp = now
            if self.tokens >= n:
                self.tokens -= n
                return
            await asyncio.sleep((n - self.tokens) / self.rate)


def parse_range(value, size):
    """(first, last) of a single "bytes=a-b", "bytes=a-" or "bytes=-n" range, or None."""
    if not value or not value.startswith("bytes=") or "," in value:
        return None
    first, _, last = value[6:].strip().partition("-")
    try:
        if first == "":
            n = int(last)
            return (max(0, size - n), size - 1) if n > 0 else None
        first = int(first)
        last = int(last) if last else size - 1
    except ValueError:
        return None
    if first >= size or last < first:
        return None
    return first, min(last, size - 1)


async def serve(root, rate, reader, writer):
    bucket = Bucket(rate)
    try:
        while True:
            request = await reader.readline()
            if not request:
                return
            method, target, _ = request.decode("latin-1").split(" ", 2)
            headers = {}
            while True:
                line = (await reader.readline()).decode("latin-1").strip()
                if not line:
                    break
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            path = os.path.join(root, os.path.basename(target.split("?", 1)[0]))
            if method not in ("GET", "HEAD") or not os.path.isfile(path):
                writer.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                await writer.drain()
                continue
            stat = os.stat(path)
            size = stat.st_size
            span = parse_range(headers.get("range"), size)
            first, last = span if span else (0, size - 1)
            head = ["HTTP/1.1 206 Partial Content" if span else "HTTP/1.1 200 OK",
                    "Content-Type: application/octet-stream",
                    "Accept-Ranges: bytes",
                    "Content-Length: %d" % (last - first + 1),
                    "Last-Modified: " + email.utils.formatdate(stat.st_mtime, usegmt=True),
                    'ETag: "%x-%x"' % (int(stat.st_mtime), size)]
            if span:
                head.append("Content-Range: bytes %d-%d/%d" % (first, last, size))
            writer.write(("\r\n".join(head) + "\r\n\r\n").encode())
            await writer.drain()
            if method == "HEAD":
                continue
            with open(path, "rb") as f:
                f.seek(first)
                left = last - first + 1
                while left > 0:
                    block = f.read(min(CHUNK, left))
                    await bucket.take(len(block))
                    writer.write(block)
                    await writer.drain()
                    left -= len(block)
    except (ConnectionError, ValueError):
        pass
    finally:
        writer.close()


async def main():
    root, rate = sys.argv[1], float(sys.argv[2])
    server = await asyncio.start_server(lambda r, w: serve(root, rate, r, w), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
