"""Serves a live HLS stream on 127.0.0.1, as a broadcaster's is: /live.m3u8 lists the three
newest segments of a stream that never ends (no #EXT-X-ENDLIST), one more each second; the
segments are the files seg0.ts … segN.ts of the directory given, served over and over.
Prints "port N" once it listens."""
import http.server
import os
import sys
import time

directory = sys.argv[1]
segments = sorted((f for f in os.listdir(directory) if f.startswith("seg") and f.endswith(".ts")),
                  key=lambda f: int(f[3:-3]))
started = time.monotonic()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/live.m3u8":
            newest = int(time.monotonic() - started) + 3
            lines = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:1",
                     f"#EXT-X-MEDIA-SEQUENCE:{newest - 3}"]
            for number in range(newest - 3, newest):
                lines += ["#EXTINF:1.000000,", f"s{number}.ts"]
            self.answer("\n".join(lines).encode() + b"\n", "application/vnd.apple.mpegurl")
        elif path.startswith("/s") and path.endswith(".ts"):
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

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("port", server.server_address[1], flush=True)
server.serve_forever()
