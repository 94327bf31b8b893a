#!/usr/bin/env python3
# The SMTP server of the mail tests: aiosmtpd on loopback, logins checked against a users file, each
# accepted message delivered into the recipient's Maildir (the one Dovecot serves as that user's INBOX).
# Users file: one "address:password" a line. Maildir of a user: <maildir-root>/<address>/{tmp,new,cur}.
# With --tls CERT KEY: the --port listener offers STARTTLS and --smtps-port speaks implicit TLS; logins
# are then only accepted under TLS. With --owner UID:GID the delivered files are given to that user.
# Runs until SIGTERM.
import argparse
import mailbox
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def load_users(path):
    users = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if ":" in line:
                address, password = line.split(":", 1)
                users[address.lower()] = password
    return users


class Authenticator:
    def __init__(self, users):
        self.users = users

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        login = auth_data.login.decode("utf-8", "replace").lower()
        password = auth_data.password.decode("utf-8", "replace")
        if self.users.get(login) == password:
            return AuthResult(success=True, auth_data=login)
        return AuthResult(success=False, handled=False)


class MaildirHandler:
    def __init__(self, users, maildir_root, owner):
        self.users = users
        self.root = maildir_root
        self.owner = owner

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        # A logged-in user sends only as himself.
        login = session.auth_data
        if login is None:
            return "530 5.7.0 Authentication required"
        if address.lower() != login:
            return "553 5.7.1 Sender address does not belong to the logged-in user"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() not in self.users:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address.lower())
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        content = envelope.original_content or envelope.content
        for rcpt in envelope.rcpt_tos:
            path = os.path.join(self.root, rcpt)
            box = mailbox.Maildir(path, factory=None, create=True)
            key = box.add(content)
            if self.owner:
                # Dovecot serves the Maildir as the mail user: it must own what we put there.
                for item in (path, os.path.join(path, "tmp"), os.path.join(path, "new"),
                             os.path.join(path, "cur"), os.path.join(path, "new", key)):
                    os.chown(item, *self.owner)
        return "250 OK delivered"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--smtps-port", type=int, default=0)
    parser.add_argument("--maildir-root", required=True)
    parser.add_argument("--users", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--owner", help="uid:gid the delivered files are given to")
    args = parser.parse_args()

    users = load_users(args.users)
    owner = tuple(int(part) for part in args.owner.split(":")) if args.owner else None
    handler = MaildirHandler(users, args.maildir_root, owner)
    common = dict(authenticator=Authenticator(users), auth_required=True)
    controllers = []
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])
        controllers.append(Controller(handler, hostname="127.0.0.1", port=args.port, tls_context=context,
                                      require_starttls=True, auth_require_tls=True, **common))
        if args.smtps_port:
            controllers.append(Controller(handler, hostname="127.0.0.1", port=args.smtps_port,
                                          ssl_context=context, auth_require_tls=False, **common))
    else:
        controllers.append(Controller(handler, hostname="127.0.0.1", port=args.port, auth_require_tls=False,
                                      **common))
    for controller in controllers:
        controller.start()
    print("ready", flush=True)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    while not stop.wait(3600):
        pass
    for controller in controllers:
        controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
