#!/usr/bin/python3
"""Writes recorded XOVER replies of a busy newsgroup: threads of every size
(most short, a few hundreds long), replies that mostly follow their parents,
some that arrive before them, some whose parents expired or were cancelled,
References trimmed the way news software trims them. Deterministic.

usage: xovergen.py OUT COUNT [SEED]
"""
import random
import sys
import time

WORDS = ("compiler linker memory pointer array struct union printf scanf malloc free "
         "stack heap segment overlay windows dos unix socket winsock modem driver "
         "printer font dialog menu bitmap icon cursor timer thread message queue "
         "buffer string file directory network router gateway server client news "
         "mail gopher ftp telnet archive question help problem bug crash patch "
         "release version update install setup config").split()
FIRST = ("Alice Bob Carol Dave Erin Frank Grace Heidi Ivan Judy Mallory Niaj Olivia "
         "Peggy Rupert Sybil Trent Victor Walter Yolanda").split()
LAST = ("Smith Jones Brown Miller Davis Garcia Wilson Moore Taylor Anderson Thomas "
        "Jackson White Harris Martin Thompson").split()
HOSTS = ("news.example.com", "cs.example.edu", "mail.example.org", "uunet.example.net",
         "host.example.co.uk", "netcom.example.com")
DAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")
KEEP_REFERENCES = 8  # the first id and the latest ones


def thread_size(rnd):
    if rnd.random() < 0.35:
        return 1
    # Heavy tail: a few threads run to hundreds of articles.
    return min(400, int(rnd.paretovariate(1.3)) + 1)


def date_text(seconds):
    t = time.gmtime(seconds)
    return "%s, %d %s %d %02d:%02d:%02d GMT" % (DAYS[t.tm_wday], t.tm_mday, MONTHS[t.tm_mon - 1],
                                                t.tm_year, t.tm_hour, t.tm_min, t.tm_sec)


def generate(count, seed):
    rnd = random.Random(seed)
    start = 820454400  # 1 Jan 1996
    span = 60 * 86400
    people = []
    for _ in range(600):
        first, last = rnd.choice(FIRST), rnd.choice(LAST)
        host = rnd.choice(HOSTS)
        people.append("%s.%s@%s (%s %s)" % (first.lower(), last.lower(), host, first, last))
    articles = []
    serial = 0
    # Threads begin before the window too: their early articles have expired.
    while len(articles) < count * 1.4:
        size = thread_size(rnd)
        subject = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(2, 7))).capitalize()
        if rnd.random() < 0.1:
            subject += "?"
        began = start - span // 6 + rnd.random() * span * 7 / 6
        thread = []
        for i in range(size):
            serial += 1
            host = rnd.choice(HOSTS)
            mid = "<%x.%d@%s>" % (rnd.getrandbits(32), serial, host)
            if i == 0:
                posted, refs, subj = began, [], subject
            else:
                # Answers go mostly to recent articles of the thread, often to its start.
                if rnd.random() < 0.25:
                    parent = thread[0]
                else:
                    parent = thread[max(0, len(thread) - 1 - int(rnd.expovariate(0.5)))]
                posted = parent["posted"] + rnd.expovariate(1 / 14400.0)
                refs = parent["refs"] + [parent["id"]]
                if len(refs) > KEEP_REFERENCES:
                    refs = refs[:1] + refs[-(KEEP_REFERENCES - 1):]
                subj = parent["subject"]
                if not subj.startswith("Re: "):
                    subj = "Re: " + subj
                if rnd.random() < 0.02:
                    subj = "%s (was: %s)" % (" ".join(rnd.choice(WORDS) for _ in range(3)).capitalize(),
                                            subj[4:])
            size_bytes = rnd.randint(600, 9000)
            article = {"id": mid, "refs": refs, "subject": subj, "from": rnd.choice(people),
                       "posted": posted, "bytes": size_bytes, "lines": size_bytes // 62}
            # Propagation: a few arrive earlier than their timestamp says.
            article["arrived"] = posted - (rnd.expovariate(1 / 20000.0) if rnd.random() < 0.03 else 0)
            thread.append(article)
        articles.extend(a for a in thread if rnd.random() > 0.01)  # cancelled ones are gone
    articles = [a for a in articles if a["arrived"] >= start]
    articles.sort(key=lambda a: a["arrived"])
    if len(articles) < count:
        raise SystemExit("xovergen: too few articles")
    return articles[:count]


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1996
    lines = ["224 Overview information follows"]
    for number, a in enumerate(generate(count, seed), 3001):
        lines.append("\t".join((str(number), a["subject"], a["from"], date_text(a["posted"]), a["id"],
                                " ".join(a["refs"]), str(a["bytes"]), str(a["lines"]))))
    lines.append(".")
    with open(out, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))


if __name__ == "__main__":
    main()
