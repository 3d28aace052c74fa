# A local page that stamps each load of it: "<epoch_ms> load PATH" per request, one line each, flushed at
# once, so that a browser's reloads are read back with their times. Threaded: a browser keeps a connection open,
# behind which a single-threaded server would stall the next load.
#
#   python3 load_counter.py PORT-FILE LOG   binds a free port on 127.0.0.1 and writes its number to PORT-FILE
import http.server
import sys
import time

PAGE = b"<!doctype html><title>reload counter</title><body style='font-size:48px'>loaded</body>"


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[2], "a") as log:
            log.write(f"{time.time_ns() // 1_000_000} load {self.path}\n")
        found = self.path.split("?")[0] == "/"
        body = PAGE if found else b""
        self.send_response(200 if found else 404)
        self.send_header("Content-Type", "text/html")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
with open(sys.argv[1], "w") as port_file:
    port_file.write(f"{server.server_address[1]}\n")
server.serve_forever()
