#!/usr/bin/python3
"""Servers on 127.0.0.1 for the transfer tests. Prints "ready" once listening.

  smtp PORT DIR [--auth USER:PASS] [--tls CERT KEY] [--refuse-data CODE] [--refuse-rcpt DOMAIN]
      aiosmtpd (with --tls it insists on STARTTLS); every accepted mail goes to DIR/<n>.eml with DIR/<n>.json (helo name,
      envelope sender and recipients).
  ftp PORT ROOT USER PASS [--tls CERT KEY]
      pyftpdlib, one account with its home at ROOT; with --tls the server insists on TLS.
  parse FILE
      prints a received mail as JSON: its headers, the text body, the attachments (base64).
  quiet PORT MODE
      silent: accepts and never answers; partial: a greeting line that never ends;
      starttls-stall: greets, offers STARTTLS, agrees to it and never starts TLS;
      refuse-all: greets, answers every command with 500.
"""
import json
import os
import socket
import ssl
import sys
import threading
import time


def ready():
    print("ready", flush=True)


def smtp(args):
    import asyncio
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult, LoginPassword

    port, folder = int(args[0]), args[1]
    auth = tls = None
    refuse = None
    refused_domain = None
    rest = args[2:]
    while rest:
        if rest[0] == "--auth":
            auth = rest[1].split(":", 1)
            rest = rest[2:]
        elif rest[0] == "--tls":
            tls = (rest[1], rest[2])
            rest = rest[3:]
        elif rest[0] == "--refuse-data":  # CODE, or CODE:N for the first N mails only
            code, _, times = rest[1].partition(":")
            refuse = [code, int(times) if times else -1]
            rest = rest[2:]
        elif rest[0] == "--refuse-rcpt":  # recipients at DOMAIN get 550
            refused_domain = "@" + rest[1]
            rest = rest[2:]
        else:
            raise SystemExit("unknown option " + rest[0])

    class Keeper:
        count = 0

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if refused_domain and address.endswith(refused_domain):
                return "550 5.1.1 no such mailbox here"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if refuse and refuse[1] != 0:
                refuse[1] -= 1
                return refuse[0] + " refused by the test server"
            Keeper.count += 1
            base = os.path.join(folder, str(Keeper.count))
            with open(base + ".eml.part", "wb") as f:
                f.write(envelope.original_content)
            with open(base + ".json", "w") as f:
                json.dump({"helo": session.host_name, "from": envelope.mail_from,
                           "to": envelope.rcpt_tos,
                           "authenticated": bool(getattr(session, "authenticated", False))}, f)
            os.rename(base + ".eml.part", base + ".eml")
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, data):
        ok = (isinstance(data, LoginPassword) and auth and data.login.decode() == auth[0]
              and data.password.decode() == auth[1])
        return AuthResult(success=bool(ok), handled=False)

    kwargs = {}
    if tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(tls[0], tls[1])
        kwargs["tls_context"] = context
        kwargs["require_starttls"] = True  # a mail that arrives proves STARTTLS was used
    if auth:
        kwargs["authenticator"] = authenticator
        kwargs["auth_require_tls"] = False
    controller = Controller(Keeper(), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    ready()
    while True:
        time.sleep(3600)


def ftp(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    port, root, user, password = int(args[0]), args[1], args[2], args[3]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    if len(args) > 4 and args[4] == "--tls":
        from pyftpdlib.handlers import TLS_FTPHandler

        class ControlTls(TLS_FTPHandler):
            # pyftpdlib breaks off data connections whose TLS handshake starts before the
            # transfer command, as libcurl's do: the data stays in the clear here, while the
            # control connection (the login) must be TLS.
            def ftp_PROT(self, line):
                self.respond("536 Only clear data connections here.")

        handler = ControlTls
        handler.certfile = args[5]
        handler.keyfile = args[6]
        from OpenSSL import SSL
        # Clients resume the control connection's TLS session on the data connections (some
        # servers insist on it); that needs a session id context on the server's side.
        context = SSL.Context(SSL.SSLv23_METHOD)
        context.set_options(SSL.OP_NO_SSLv2 | SSL.OP_NO_SSLv3 | SSL.OP_NO_COMPRESSION)
        context.use_certificate_chain_file(args[5])
        context.use_privatekey_file(args[6])
        context.set_session_id(b"vigilcore-test")
        handler.ssl_context = context
        handler.tls_control_required = True  # an upload that arrives proves AUTH TLS was used
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0  # a refused login is answered at once
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", port), handler)
    ready()
    server.serve_forever()


def quiet(args):
    port, mode = int(args[0]), args[1]
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)

    def serve(conn):
        try:
            if mode == "silent":
                time.sleep(3600)
            elif mode == "partial":
                conn.sendall(b"220 this line never ends")
                time.sleep(3600)
            else:
                conn.sendall(b"220 test.invalid ESMTP\r\n")
                reader = conn.makefile("rb")
                for line in reader:
                    word = line.split(b" ")[0].strip().upper()
                    if mode == "refuse-all":
                        conn.sendall(b"500 what?\r\n")
                    elif word == b"EHLO":
                        conn.sendall(b"250-test.invalid\r\n250 STARTTLS\r\n")
                    elif word == b"STARTTLS":
                        conn.sendall(b"220 go ahead\r\n")
                        time.sleep(3600)
                    else:
                        conn.sendall(b"500 what?\r\n")
        except OSError:
            pass

    ready()
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


def parse(args):
    import base64
    import email
    from email import policy

    with open(args[0], "rb") as f:
        message = email.message_from_binary_file(f, policy=policy.default)
    body = message.get_body(preferencelist=("plain",))
    out = {key: str(message.get(key, "")) for key in ("From", "To", "Subject", "Date", "Message-ID")}
    out["body"] = body.get_content() if body else ""
    out["charset"] = body.get_content_charset() if body else ""
    out["attachments"] = {part.get_filename(): base64.b64encode(part.get_payload(decode=True)).decode()
                          for part in message.iter_attachments()}
    print(json.dumps(out))


if __name__ == "__main__":
    {"smtp": smtp, "ftp": ftp, "quiet": quiet, "parse": parse}[sys.argv[1]](sys.argv[2:])
