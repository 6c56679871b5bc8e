"""Serves the files of a directory on 127.0.0.1 the way a kind of site does, for as long as it
runs. Usage: web_server.py DIRECTORY MODE, where MODE is one of

  files           a plain file server (Python's own), each file whole
  ranges          as a video site's file server: byte ranges answered (206), so that a reader
                  can seek; prints "served N" with the body bytes of every answer
  slow-length     slowly: each file in twenty pieces, a pause after each, its size announced
                  (Content-Length)
  slow-no-length  the same, its size not announced
  live            a live HLS stream at /live.m3u8 that never ends (no #EXT-X-ENDLIST): the
                  three newest segments, one more each second, made of the directory's
                  seg0.ts … segN.ts served over and over

Prints "port N" once it listens."""
import functools
import http.server
import os
import re
import sys
import time

directory, mode = sys.argv[1], sys.argv[2]


class Quiet(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def file_asked(self):
        """The directory's file the request names, or None (a 404 sent)."""
        path = os.path.join(directory, os.path.basename(self.path.split("?")[0]))
        if not os.path.isfile(path):
            self.send_error(404)
            return None
        return path


class Files(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Ranges(Quiet):
    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        path = self.file_asked()
        if path is None:
            return
        size = os.path.getsize(path)
        start, end = 0, size - 1
        asked = re.match(r"bytes=(\d*)-(\d*)", self.headers.get("Range", ""))
        if asked and (asked.group(1) or asked.group(2)):
            if asked.group(1):
                start = int(asked.group(1))
                end = int(asked.group(2)) if asked.group(2) else size - 1
            else:
                start = max(0, size - int(asked.group(2)))
            end = min(end, size - 1)
            if start > end:
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        else:
            self.send_response(200)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(end - start + 1))
        self.end_headers()
        if not body:
            return
        sent = 0
        try:
            with open(path, "rb") as f:
                f.seek(start)
                left = end - start + 1
                while left > 0:
                    chunk = f.read(min(65536, left))
                    if not chunk:
                        break
                    self.wfile.write(chunk)
                    sent += len(chunk)
                    left -= len(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass
        print("served %d" % sent, flush=True)


class Slow(Quiet):
    announced = True

    def do_GET(self):
        path = self.file_asked()
        if path is None:
            return
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "video/mp4")
        if self.announced:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        step = max(1, len(data) // 20)
        try:
            for start in range(0, len(data), step):
                self.wfile.write(data[start:start + step])
                self.wfile.flush()
                time.sleep(0.1)
        except (BrokenPipeError, ConnectionResetError):
            pass  # yt-dlp looks at the start of a page first and hangs up


class SlowWithoutLength(Slow):
    announced = False


class Live(Quiet):
    started = time.monotonic()

    def do_GET(self):
        segments = sorted((f for f in os.listdir(directory) if f.startswith("seg") and f.endswith(".ts")),
                          key=lambda f: int(f[3:-3]))
        path = self.path.split("?")[0]
        if path == "/live.m3u8":
            newest = int(time.monotonic() - self.started) + 3
            lines = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:1",
                     f"#EXT-X-MEDIA-SEQUENCE:{newest - 3}"]
            for number in range(newest - 3, newest):
                lines += ["#EXTINF:1.000000,", f"s{number}.ts"]
            self.answer("\n".join(lines).encode() + b"\n", "application/vnd.apple.mpegurl")
        elif path.startswith("/s") and path.endswith(".ts") and segments:
            number = int(path[2:-3])
            with open(os.path.join(directory, segments[number % len(segments)]), "rb") as f:
                self.answer(f.read(), "video/mp2t")
        else:
            self.send_error(404)

    def answer(self, data, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass


handlers = {
    "files": functools.partial(Files, directory=directory),
    "ranges": Ranges,
    "slow-length": Slow,
    "slow-no-length": SlowWithoutLength,
    "live": Live,
}
if mode not in handlers:
    sys.exit("web_server.py: unknown mode '%s'; one of: %s" % (mode, ", ".join(handlers)))
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handlers[mode])
print("port %d" % server.server_address[1], flush=True)
server.serve_forever()
