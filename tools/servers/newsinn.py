#!/usr/bin/env python3
"""The tests' inn2 news server, all of it under the fixture's folder.

  newsinn.py --dir DIR --host H --port P --templates TOOLS_SERVERS [--idle S]

Writes a private inn.conf (INNCONF) and readers.conf from the templates
news-inn.conf and news-readers.conf, an active file, an empty history and a
tradspool; starts innd (posting only: it listens on a free port of H) and
feeds it the seed articles through rnews; then runs nnrpd as the readers'
daemon on H:P in the foreground. Run as root: the news tools drop to the
news user, who owns the folder (it must be able to reach it).

Seeded groups: qor.test (300 articles: 60 threads of five, replies nested
two deep), qor.misc (an HTML article, an article whose body has lines
beginning with dots, a From with a display name), qor.one (one article),
qor.empty (none) and qor.moderated (flag m).
"""
import argparse
import grp
import os
import pwd
import shutil
import signal
import hashlib
import tempfile
import socket
import subprocess
import sys
import time

BIN = "/usr/lib/news/bin"

GROUPS = [
    ("control", "n", ""),
    ("control.cancel", "n", ""),
    ("junk", "n", ""),
    ("qor.test", "y", "Threads for the news pages"),
    ("qor.misc", "y", "Odd articles"),
    ("qor.one", "y", "A single article"),
    ("qor.empty", "y", "No articles at all"),
    ("qor.moderated", "m", "Moderated <on purpose>"),
]


def article(group, number, subject, sender, message_id, references="", body=None, extra=()):
    minute = number % 60
    lines = [
        "Path: news.qor.test!not-for-mail",
        f"From: {sender}",
        f"Newsgroups: {group}",
        f"Subject: {subject}",
        f"Message-ID: {message_id}",
        f"Date: Mon, 01 Jan 1996 {10 + number // 60 % 10:02d}:{minute:02d}:00 GMT",
    ]
    if references:
        lines.append(f"References: {references}")
    lines += list(extra)
    lines.append("")
    lines += body if body is not None else [f"Body of {message_id}.", "Second line."]
    return "\n".join(lines) + "\n"


def seed_articles():
    articles = []
    n = 0
    for t in range(1, 61):
        root = f"<t{t}.1@qor.test>"
        chain = [("Topic %02d" % t, root, "")]
        chain.append(("Re: Topic %02d" % t, f"<t{t}.2@qor.test>", root))
        chain.append(("Re: Topic %02d" % t, f"<t{t}.3@qor.test>", f"{root} <t{t}.2@qor.test>"))
        chain.append(("Re: Topic %02d" % t, f"<t{t}.4@qor.test>", root))
        chain.append(("Re: Topic %02d" % t, f"<t{t}.5@qor.test>", f"{root} <t{t}.4@qor.test>"))
        for j, (subject, mid, refs) in enumerate(chain, 1):
            n += 1
            articles.append(article("qor.test", n, subject, f"User {j} <u{j}@qor.test>", mid, refs))
    articles.append(article("qor.misc", 1, "Raw page", "web@qor.test", "<html@qor.test>",
                            body=["<p>raw <b>HTML</b> body</p>"],
                            extra=["Content-Type: text/html; charset=us-ascii"]))
    articles.append(article("qor.misc", 2, "Dots", "John Doe <jd@qor.test>", "<dots@qor.test>",
                            body=["First.", ".", ".hidden", "Last."]))
    articles.append(article("qor.one", 1, "Only one", "Solo <solo@qor.test>", "<one@qor.test>"))
    return articles


def fill(text, words):
    for key, value in words.items():
        text = text.replace("{" + key + "}", value)
    return text


def free_port(host):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def wait_for(path, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


def news_can_enter(path):
    return subprocess.run(["su", "news", "-s", "/bin/sh", "-c", f"cd '{path}'"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=119)
    parser.add_argument("--templates", required=True)
    parser.add_argument("--idle", default="3")
    args = parser.parse_args(argv)

    root = os.path.join(os.path.abspath(args.dir), "inn")
    if os.getuid() == 0 and not news_can_enter(os.path.abspath(args.dir)):
        # A build tree the news user cannot reach (under /root, say): the
        # server's files go to a folder of their own under the temporary one.
        tag = hashlib.sha1(os.path.abspath(args.dir).encode()).hexdigest()[:10]
        root = os.path.join(tempfile.gettempdir(), "qor-inn-" + tag)
        with open(os.path.join(args.dir, "inn-root"), "w") as f:
            f.write(root + "\n")
    shutil.rmtree(root, ignore_errors=True)
    for sub in ("etc", "db", "run", "log", "http", "spool/articles", "spool/overview", "spool/incoming/tmp",
                "spool/outgoing", "spool/archive"):
        os.makedirs(os.path.join(root, sub))
    words = {"root": root, "host": args.host, "innport": str(free_port(args.host)), "idle": args.idle}
    for src, dest in (("news-inn.conf", "etc/inn.conf"), ("news-readers.conf", "etc/readers.conf")):
        with open(os.path.join(args.templates, src)) as f:
            text = fill(f.read(), words)
        with open(os.path.join(root, dest), "w") as f:
            f.write(text)
    with open(os.path.join(root, "etc/storage.conf"), "w") as f:
        f.write("method tradspool {\n    newsgroups: *\n    class: 0\n}\n")
    with open(os.path.join(root, "etc/newsfeeds"), "w") as f:
        f.write("ME:!*/!local::\n")
    open(os.path.join(root, "etc/incoming.conf"), "w").close()
    with open(os.path.join(root, "db/active"), "w") as f:
        for name, flag, _ in GROUPS:
            f.write(f"{name} 0000000000 0000000001 {flag}\n")
    with open(os.path.join(root, "db/newsgroups"), "w") as f:
        for name, _, text in GROUPS:
            if text:
                f.write(f"{name}\t{text}\n")
    open(os.path.join(root, "db/active.times"), "w").close()
    open(os.path.join(root, "db/history"), "w").close()

    if os.getuid() == 0:
        news = pwd.getpwnam("news")
        for top, dirs, files in os.walk(root):
            for name in dirs + files + ["."]:
                os.chown(os.path.join(top, name), news.pw_uid, grp.getgrnam("news").gr_gid)
        probe = subprocess.run(["su", "news", "-s", "/bin/sh", "-c", f"test -w '{root}/db'"])
        if probe.returncode != 0:
            print(f"newsinn: the news user cannot reach {root}", file=sys.stderr)
            return 1
    env = dict(os.environ, INNCONF=os.path.join(root, "etc/inn.conf"))
    subprocess.run([f"{BIN}/makedbz", "-i", "-o", "-s", "1000"], cwd=os.path.join(root, "db"), env=env, check=True)
    if os.getuid() == 0:
        for top, dirs, files in os.walk(root):
            for name in dirs + files + ["."]:
                os.chown(os.path.join(top, name), news.pw_uid, grp.getgrnam("news").gr_gid)

    children = []

    # innd leaves the process group the harness ends: it is ended here.
    def end(*_):
        for child in children:
            if child.poll() is None:
                child.terminate()
        for child in children:
            try:
                child.wait(timeout=2)
            except subprocess.TimeoutExpired:
                child.kill()
        if not root.startswith(os.path.abspath(args.dir)):
            shutil.rmtree(root, ignore_errors=True)
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    innd = subprocess.Popen([f"{BIN}/innd", "-f"], env=env, cwd=root)
    children.append(innd)
    if not wait_for(os.path.join(root, "run/nntpin"), 20):
        print("newsinn: innd did not start", file=sys.stderr)
        end()
    batch = b""
    for text in seed_articles():
        data = text.encode("latin-1")
        batch += b"#! rnews %d\n" % len(data) + data
    fed = subprocess.run([f"{BIN}/rnews", "-N"], input=batch, env=env, cwd=root)
    if fed.returncode != 0:
        print("newsinn: rnews failed", file=sys.stderr)
        end()
    nnrpd = subprocess.Popen([f"{BIN}/nnrpd", "-D", "-f", "-b", args.host, "-p", str(args.port)], env=env, cwd=root)
    children.append(nnrpd)
    while True:
        if innd.poll() is not None or nnrpd.poll() is not None:
            print("newsinn: innd or nnrpd ended", file=sys.stderr)
            end()
        time.sleep(0.5)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
