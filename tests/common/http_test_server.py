#!/usr/bin/env python3
"""A small HTTP server for the tests, on 127.0.0.1 and a free port.

Serves the files below --root. Query parameters change how a file is answered:
  norange=1        ignore Range headers (always 200 with the whole file)
  chunked=1        chunked transfer encoding, no Content-Length
  rate=N           send the body at about N bytes per second
  stall_after=N    send N body bytes, then nothing more, keeping the connection open
  drop_after=N     announce the whole length, send N body bytes, then close
Paths with a meaning of their own:
  /redirect/<count>/<abs|rel>/<path>   <count> 302 redirects ending at /<path>
  /status/<code>                       that status, body "status <code>"
POST and PUT to any path answer 200 "ok", to /status/<code> that status.

Prints "PORT <n>" on its first line once it listens; then one JSON line per finished
request on stdout: method, path, range, status, headers, body (base64), and for a
multipart body its parts in order, each with its header lines in order (name, value)
and its body (base64). A request whose client hung up before the answer was sent is
logged all the same.

Files are streamed from disk (sendfile for a plain answer), never read whole, so that
the server keeps up with a client on loopback in the benchmarks.
"""

import argparse
import base64
import json
import os
import re
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlsplit

ROOT = "."
STOP = threading.Event()
LOG_LOCK = threading.Lock()


def log_request(entry):
    with LOG_LOCK:
        sys.stdout.write(json.dumps(entry) + "\n")
        sys.stdout.flush()


def multipart_parts(content_type, body):
    """The parts of a multipart body, exactly as framed: no header is reordered or
    rewritten."""
    match = re.search(r'boundary="?([^";]+)"?', content_type)
    if not content_type.startswith("multipart/") or not match:
        return []
    delimiter = b"--" + match.group(1).encode()
    parts = []
    for chunk in body.split(delimiter)[1:]:
        if chunk.startswith(b"--"):
            break
        chunk = chunk[2:] if chunk.startswith(b"\r\n") else chunk
        head, _, rest = chunk.partition(b"\r\n\r\n")
        if rest.endswith(b"\r\n"):
            rest = rest[:-2]
        headers = []
        for line in head.split(b"\r\n"):
            if line:
                name, _, value = line.partition(b":")
                headers.append([name.decode("latin-1"), value.strip().decode("latin-1")])
        parts.append({"headers": headers, "body": base64.b64encode(rest).decode("ascii")})
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # noqa: A002 - quiet by default
        pass

    def _record(self, status, body=b""):
        log_request({
            "method": self.command,
            "path": self.path,
            "range": self.headers.get("Range", ""),
            "status": status,
            "headers": {k: v for k, v in self.headers.items()},
            "body": base64.b64encode(body).decode("ascii"),
            "parts": multipart_parts(self.headers.get("Content-Type", ""), body),
        })

    def _simple(self, status, body, extra_headers=None, request_body=b""):
        self.send_response(status)
        for key, value in (extra_headers or {}).items():
            self.send_header(key, value)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            if self.command != "HEAD":
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            # A client that follows a redirect may not wait for its body.
            self.close_connection = True
        self._record(status, request_body)

    def _read_body(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        if length:
            return self.rfile.read(length)
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        return b""

    def do_POST(self):
        body = self._read_body()
        match = re.match(r"^/status/(\d{3})$", urlsplit(self.path).path)
        status = int(match.group(1)) if match else 200
        self._simple(status, b"ok", request_body=body)

    do_PUT = do_POST

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        parts = urlsplit(self.path)
        path = unquote(parts.path)
        query = {k: v[-1] for k, v in parse_qs(parts.query).items()}

        match = re.match(r"^/redirect/(\d+)/(abs|rel)/(.*)$", path)
        if match:
            count, kind, rest = int(match.group(1)), match.group(2), match.group(3)
            suffix = ("?" + parts.query) if parts.query else ""
            if count > 1:
                target = "/redirect/%d/%s/%s" % (count - 1, kind, rest)
            else:
                target = "/" + rest
            if kind == "abs":
                host, port = self.server.server_address[:2]
                location = "http://%s:%d%s%s" % (host, port, target, suffix)
            else:
                # Relative to the current path: a path-absolute reference.
                location = target + suffix
            self._simple(302, b"redirect body", {"Location": location})
            return

        match = re.match(r"^/status/(\d{3})$", path)
        if match:
            code = int(match.group(1))
            self._simple(code, ("status %d" % code).encode())
            return

        file_path = os.path.realpath(os.path.join(ROOT, path.lstrip("/")))
        if not file_path.startswith(os.path.realpath(ROOT) + os.sep) or not os.path.isfile(file_path):
            self._simple(404, b"not found")
            return
        with open(file_path, "rb") as handle:
            self._send_file(handle, query)

    def _send_file(self, handle, query):
        total = os.fstat(handle.fileno()).st_size
        start, end, status = 0, total - 1, 200
        range_header = self.headers.get("Range", "")
        if range_header and query.get("norange") != "1":
            match = re.match(r"^bytes=(\d+)-(\d*)$", range_header.strip())
            if match:
                start = int(match.group(1))
                if match.group(2):
                    end = min(int(match.group(2)), total - 1)
                if start >= total or start > end:
                    self._simple(416, b"range not satisfiable", {"Content-Range": "bytes */%d" % total})
                    return
                status = 206
        length = end + 1 - start
        chunked = query.get("chunked") == "1"

        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Accept-Ranges", "none" if query.get("norange") == "1" else "bytes")
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, total))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        if self.command == "HEAD":
            self._record(status)
            return

        limit = length
        stall = "stall_after" in query
        drop = "drop_after" in query
        if stall:
            limit = min(limit, int(query["stall_after"]))
        if drop:
            limit = min(limit, int(query["drop_after"]))
        rate = int(query.get("rate", "0") or 0)

        try:
            sent = 0
            if not chunked and not rate:
                # The plain answer goes from the page cache to the socket in the kernel.
                self.wfile.flush()
                while sent < limit:
                    count = os.sendfile(self.connection.fileno(), handle.fileno(), start + sent, limit - sent)
                    if count == 0:
                        break
                    sent += count
            piece = 16384
            if rate:
                piece = max(1, rate // 20)
            handle.seek(start + sent)
            while sent < limit:
                chunk = handle.read(min(limit - sent, piece))
                if not chunk:
                    break
                if chunked:
                    self.wfile.write(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
                else:
                    self.wfile.write(chunk)
                sent += len(chunk)
                if rate:
                    self.wfile.flush()
                    time.sleep(len(chunk) / float(rate))
            self.wfile.flush()
            if stall:
                self._record(status)
                STOP.wait()
                self.close_connection = True
                return
            if drop:
                self._record(status)
                self.close_connection = True
                return
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        self._record(status)


def main():
    global ROOT
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    ROOT = args.root
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()

    # The test ends the server by closing our standard input (or by killing us).
    def watch_stdin():
        sys.stdin.read()
        STOP.set()
        server.shutdown()

    threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        server.serve_forever()
    finally:
        STOP.set()


if __name__ == "__main__":
    main()
