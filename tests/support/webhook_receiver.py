#!/usr/bin/env python3
"""A webhook receiver for tests: listens on 127.0.0.1:<port>, checks each POST's
X-Vigilcore-Signature (HMAC-SHA256 of the body under <secret>), answers 200 when it
matches and 401 when not, and prints one JSON line per request on stdout:
{"path": ..., "body": ..., "signature_ok": true|false}."""
import hashlib
import hmac
import http.server
import json
import sys

PORT = int(sys.argv[1])
SECRET = sys.argv[2].encode()


class Receiver(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        expected = "sha256=" + hmac.new(SECRET, body, hashlib.sha256).hexdigest()
        ok = hmac.compare_digest(expected, self.headers.get("X-Vigilcore-Signature", ""))
        print(json.dumps({"path": self.path, "body": body.decode("utf-8", "replace"), "signature_ok": ok}), flush=True)
        self.send_response(200 if ok else 401)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Receiver).serve_forever()
