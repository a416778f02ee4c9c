"""A small HTTP server for the online tests, on 127.0.0.1 only.

Usage: test_server.py FOLDER
Prints its port on the first line of standard output, then serves until it is
stopped or two minutes have passed. Paths:
  GET  /files/NAME      FOLDER/NAME with its length, in 8 KiB pieces
  GET  /nolength/NAME   the same without a length (the connection closes at the end)
  GET  /stall/NAME      states the full length, sends half, then sends nothing
  GET  /status/CODE     an empty answer with that status
  POST /echo            answers with the request's content type, accepted
                        character set, raw body, and the fields as parsed
                        (one "name<TAB>value" line each, UTF-8)
  POST .../lib/translate.php  a multipart form: answers with its content type,
                        stated length and transfer coding, then one line per
                        part, "part<TAB>name<TAB>file name<TAB>content type<TAB>
                        data in hex" (UTF-8, in the order received)
  GET  /log             every request so far: "METHOD PATH BODY" per line
Every request but /log is logged.
"""
import os
import re
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FOLDER = sys.argv[1]
LOG = []
LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body=b""):
        with LOCK:
            LOG.append(b"%s %s %s" % (self.command.encode(), self.path.encode(), body))

    def send_bytes(self, data, status=200, length=True):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if length:
            self.send_header("Content-Length", str(len(data)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            for i in range(0, len(data), 8192):
                self.wfile.write(data[i:i + 8192])
                self.wfile.flush()
                time.sleep(0.002)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped the download

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == "/log":
            with LOCK:
                data = b"\n".join(LOG) + b"\n" if LOG else b""
            return self.send_bytes(data)
        self.record()
        kind, _, rest = path.lstrip("/").partition("/")
        if kind == "status":
            return self.send_bytes(b"", status=int(rest))
        name = os.path.join(FOLDER, os.path.basename(rest))
        if kind not in ("files", "nolength", "stall") or not os.path.isfile(name):
            return self.send_bytes(b"", status=404)
        with open(name, "rb") as f:
            data = f.read()
        if kind == "stall":
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(30)
            return
        self.send_bytes(data, length=(kind == "files"))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.record(body)
        if self.path.startswith("/status/"):
            return self.send_bytes(b"", status=int(self.path.split("/")[2]))
        if self.path.endswith("/lib/translate.php"):
            return self.send_bytes(describe_multipart(self.headers, body))
        text = body.decode("utf-8", "replace")
        # The form ends with "&"; what comes before it must parse strictly.
        try:
            fields = urllib.parse.parse_qsl(text[:-1] if text.endswith("&") else text, keep_blank_values=True,
                                            strict_parsing=True, errors="strict")
        except ValueError:
            return self.send_bytes(b"", status=400)
        lines = [
            "content-type\t" + self.headers.get("Content-Type", ""),
            "accept-charset\t" + self.headers.get("Accept-Charset", ""),
            "body\t" + body.decode("ascii", "replace"),
        ] + ["%s\t%s" % (k, v) for k, v in fields]
        self.send_bytes("\n".join(lines).encode("utf-8"))


def describe_multipart(headers, body):
    content_type = headers.get("Content-Type", "")
    match = re.search(r'boundary="?([^";]+)"?', content_type)
    lines = [
        "content-type\t" + content_type.split(";")[0],
        "content-length\t" + headers.get("Content-Length", ""),
        "transfer-encoding\t" + headers.get("Transfer-Encoding", ""),
    ]
    if match:
        delimiter = b"--" + match.group(1).encode()
        for chunk in body.split(delimiter)[1:-1]:
            head, _, data = chunk[2:].partition(b"\r\n\r\n")
            data = data[:-2] if data.endswith(b"\r\n") else data
            fields = {}
            for line in head.split(b"\r\n"):
                name, _, value = line.partition(b":")
                fields[name.strip().lower()] = value.strip()
            disposition = fields.get(b"content-disposition", b"")
            name = re.search(rb'(?:^|;)\s*name="([^"]*)"', disposition)
            filename = re.search(rb'filename="([^"]*)"', disposition)
            lines.append("part\t%s\t%s\t%s\t%s" % (
                name.group(1).decode("utf-8", "replace") if name else "",
                filename.group(1).decode("utf-8", "replace") if filename else "",
                fields.get(b"content-type", b"").decode("utf-8", "replace"),
                data.hex()))
    return ("\n".join(lines) + "\n").encode("utf-8")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Timer(120, server.shutdown).start()
    server.serve_forever()


main()
