"""Serves a directory on 127.0.0.1 with every connection held to a fixed rate, as many
streaming sites do. Usage: throttled_server.py DIRECTORY BYTES_PER_SECOND. Prints "port N"."""
import http.server
import os
import sys
import time

directory, rate = sys.argv[1], int(sys.argv[2])
CHUNK = 8192


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = os.path.join(directory, os.path.basename(self.path.split("?")[0]))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        start = time.monotonic()
        try:
            for sent in range(0, len(data), CHUNK):
                self.wfile.write(data[sent:sent + CHUNK])
                # Hold this connection to `rate` bytes a second.
                ahead = (sent + CHUNK) / rate - (time.monotonic() - start)
                if ahead > 0:
                    time.sleep(ahead)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("port", server.server_address[1], flush=True)
server.serve_forever()
