#!/usr/bin/env python3
"""A private dovecot POP3 server for the tests, all of it in one folder.

  maildovecot.py --dir DIR --host H --port P [--no-apop] [--bench N] [--user NAME:PASSWORD ...]

Writes DIR/dovecot.conf (base_dir, state and log in DIR), a passwd-file
with plain passwords and a Maildir per user under DIR/mail, then runs
dovecot in the foreground. With APOP the greeting offers a time stamp;
--no-apop leaves USER and PASS as the only log-on.

Users (password in brackets):
  qor20 (secret20)   the twenty fixture messages of mailmessages.py
  monitor (secretmon) three plain messages
  inbox (secretin)   empty: the SMTP Mailbox handler delivers here
  bench (secretbench) N messages of 20 KB with --bench N (none by default)
  each --user NAME:PASSWORD: an empty Maildir that its test fills

Mail belongs to the system user dovecot; when that user cannot reach DIR
(a build tree under /root, say), the mail, the passwd-file and the state go
to a folder under /tmp and DIR/mail links to the mail there. Run as root.
"""
import argparse
import hashlib
import os
import pwd
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mailmessages  # noqa: E402

USERS = {"qor20": "secret20", "monitor": "secretmon", "inbox": "secretin", "bench": "secretbench"}

CONF = """base_dir = {base}
state_dir = {state}
instance_name = qor-{tag}
protocols = pop3
listen = {host}
log_path = {dir}/dovecot.log
info_log_path = {dir}/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = {mechs}
auth_failure_delay = 0
login_trusted_networks =
mail_location = maildir:{mail}/%u/Maildir
mail_fsync = never
default_internal_user = dovecot
default_login_user = dovenull
passdb {{
  driver = passwd-file
  args = scheme=PLAIN {passwd}
}}
userdb {{
  driver = static
  args = uid=dovecot gid=dovecot home={mail}/%u
}}
service pop3-login {{
  inet_listener pop3 {{
    port = {port}
  }}
  inet_listener pop3s {{
    port = 0
  }}
}}
service imap-login {{
  inet_listener imap {{
    port = 0
  }}
  inet_listener imaps {{
    port = 0
  }}
}}
# No growing delay after a failed log-on: the tests fail some on purpose.
service anvil {{
  unix_listener anvil-auth-penalty {{
    mode = 0
  }}
}}
pop3_uidl_format = %08Xu%08Xv
first_valid_uid = 1
"""


def reachable(user, folder):
    return subprocess.call(["su", "-s", "/bin/sh", user, "-c", f"cd '{folder}'"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--no-apop", action="store_true")
    parser.add_argument("--bench", type=int, default=0)
    parser.add_argument("--user", action="append", default=[])
    args = parser.parse_args(argv)
    users = dict(USERS)
    for entry in args.user:
        name, _, password = entry.partition(":")
        users[name] = password
    folder = os.path.abspath(args.dir)
    os.makedirs(folder, exist_ok=True)
    tag = hashlib.md5(folder.encode()).hexdigest()[:10]
    # Short: the sockets of base_dir must fit a socket path.
    base = f"/tmp/qor-dovecot-run-{tag}"
    # What the unprivileged processes read and write: the passwd-file, the
    # state and the mail; in DIR, or under /tmp when dovecot cannot reach DIR.
    private = folder if reachable("dovecot", folder) else f"/tmp/qor-dovecot-{tag}"
    mail = os.path.join(folder, "mail")
    if os.path.islink(mail):
        os.unlink(mail)
    shutil.rmtree(mail, ignore_errors=True)
    if private != folder:
        shutil.rmtree(private, ignore_errors=True)
        os.makedirs(os.path.join(private, "mail"))
        os.symlink(os.path.join(private, "mail"), mail)
    else:
        os.makedirs(mail)
    state = os.path.join(private, "state")
    for d in (base, state):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    messages = {"qor20": mailmessages.fixture_messages(),
                "monitor": [mailmessages.sized_message(i, 600) for i in range(1, 4)],
                "inbox": [],
                "bench": [mailmessages.sized_message(i, 20 * 1024) for i in range(1, args.bench + 1)]}
    for name in users:
        messages.setdefault(name, [])
    for user, texts in messages.items():
        mailmessages.seed(os.path.join(mail, user, "Maildir"), texts)
    entry = pwd.getpwnam("dovecot")
    for root, dirs, files in os.walk(mail + "/"):
        for n in dirs + files + ["."]:
            os.chown(os.path.join(root, n), entry.pw_uid, entry.pw_gid)
    passwd = os.path.join(private, "passwd")
    with open(passwd, "w") as f:
        for user, password in users.items():
            f.write(f"{user}:{{PLAIN}}{password}\n")
    mechs = "plain" if args.no_apop else "plain apop"
    with open(os.path.join(folder, "dovecot.conf"), "w") as f:
        f.write(CONF.format(base=base, state=state, tag=tag, host=args.host, port=args.port, dir=folder,
                            mechs=mechs, mail=os.path.realpath(mail), passwd=passwd))
    open(os.path.join(folder, "dovecot.log"), "w").close()
    os.execv("/usr/sbin/dovecot", ["dovecot", "-F", "-c", os.path.join(folder, "dovecot.conf")])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
