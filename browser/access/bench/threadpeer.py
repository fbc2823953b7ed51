#!/usr/bin/python3
"""The threading benchmark's peer: a recorded XOVER reply parsed with
nntplib's overview parser, threaded through a dict by the last reference,
the top level sorted by subject and written as the same nested lists.

usage: threadpeer.py XOVER_FILE OUT_FILE
Writes "seconds items" (best of five) to OUT_FILE.
"""
import sys
import time
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import nntplib


def write_threads(top, out):
    out.append("<ul>\r\n")
    stack = [(iter(top), True)]
    while stack:
        chain, subjects = stack[-1]
        node = next(chain, None)
        if node is None:
            out.append("</ul>\r\n")
            stack.pop()
            continue
        subject, sender, mid, _, replies = node
        if mid.startswith("<"):
            mid = mid[1:-1]
        out.append(" <li> <a href=news:%s>%s%s</a>\r\n" % (mid, subject + " - " if subjects else "", sender))
        if replies:
            out.append("<ul>\r\n")
            stack.append((reversed(replies), False))


def thread_page(data, group):
    lines = data.decode("latin-1").split("\r\n")
    end = lines.index(".")
    overview = nntplib._parse_overview(lines[1:end], nntplib._DEFAULT_OVERVIEW_FMT)
    by_id = {}
    nodes = []
    for _, fields in overview:
        mid = fields["message-id"]
        references = fields["references"].split()
        parent = references[-1] if references else ""
        node = (fields["subject"], fields["from"], mid, parent, [])
        by_id.setdefault(mid, node)
        nodes.append(node)
    top = []
    for node in nodes:
        parent = by_id.get(node[3]) if node[3] and node[3] != node[2] else None
        if parent is not None and parent is not node:
            parent[4].append(node)
        else:
            top.append(node)
    top.sort(key=lambda n: n[0])
    out = ["<html>\r\n <head>\r\n  <title>Newsgroup %s\r\n </head>\r\n <body>\r\n" % group,
           "<h1 align=center>Articles in ", group, "</h1>\n",
           "<p align=right><a href=newspost:", group, ">Post to newsgroup</a></p>\r\n", "<HR>\r\n"]
    write_threads(top, out)
    out.append("  </ul>\r\n  <p><hr>\r\n</body>\r\n</html>\r\n")
    return "".join(out), nodes


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    best = None
    for _ in range(5):
        start = time.perf_counter()
        page, nodes = thread_page(data, "comp.os.ms-windows.programmer")
        took = time.perf_counter() - start
        del nodes
        best = took if best is None or took < best else best
    with open(sys.argv[2], "w") as f:
        f.write("%.6f %d\n" % (best, page.count("<li>")))


if __name__ == "__main__":
    main()
