#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A local SMTP server for the alert tests: writes each message it takes to a folder (with the
# user who logged in and the recipients), prints its port, and runs until its stdin closes.
#   smtp_server.py plain|starttls|tls FOLDER USER PASSWORD [CERT KEY]
import asyncio
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

mode, folder, user, password = sys.argv[1:5]
context = None
if mode in ("starttls", "tls"):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(sys.argv[5], sys.argv[6])


class Handler:
    async def handle_DATA(self, server, session, envelope):
        count = len([n for n in os.listdir(folder) if n.endswith(".eml")])
        final = os.path.join(folder, "%04d.eml" % count)
        login = session.auth_data.login if isinstance(session.auth_data, LoginPassword) else b""
        with open(final + ".tmp", "wb") as f:
            f.write(b"X-Test-Login: " + login + b"\r\n")
            f.write(b"X-Test-Rcpt: " + ",".join(envelope.rcpt_tos).encode() + b"\r\n")
            tls = session.ssl or server.transport.get_extra_info("ssl_object") is not None
            f.write(b"X-Test-TLS: " + (b"yes" if tls else b"no") + b"\r\n")
            f.write(envelope.original_content)
        os.rename(final + ".tmp", final)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, data):
    if (isinstance(data, LoginPassword) and data.login == user.encode()
            and data.password == password.encode()):
        return AuthResult(success=True, auth_data=data)
    return AuthResult(success=False, handled=False)


probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()

# With TLS from the first byte the server cannot tell it is on TLS: the login is allowed there.
kwargs = dict(authenticator=authenticate, auth_required=bool(user),
              auth_require_tls=(mode == "starttls"))
if mode == "starttls":
    kwargs.update(tls_context=context, require_starttls=True)
if mode == "tls":
    controller = Controller(Handler(), hostname="127.0.0.1", port=port, ssl_context=context,
                            server_hostname="localhost", **kwargs)
else:
    controller = Controller(Handler(), hostname="127.0.0.1", port=port, **kwargs)
controller.start()
print(port, flush=True)
sys.stdin.read()
controller.stop()
