#!/usr/bin/env python3
"""setini.py FILE SECTION KEY VALUE: sets one key of a Windows profile file (CR LF, cp1252)."""
import sys


def main(path, section, key, value):
    try:
        lines = open(path, encoding="cp1252").read().splitlines()
    except FileNotFoundError:
        lines = []
    out, in_section, done, seen = [], False, False, False
    for line in lines:
        s = line.strip()
        if s.startswith("[") and s.endswith("]"):
            if in_section and not done:
                out.append(f"{key}={value}")
                done = True
            in_section = s[1:-1].strip().lower() == section.lower()
            seen = seen or in_section
        elif in_section and "=" in s and s.split("=", 1)[0].strip().lower() == key.lower():
            if not done:
                out.append(f"{key}={value}")
                done = True
            continue
        out.append(line)
    if not done:
        if not seen:
            out.append(f"[{section}]")
        out.append(f"{key}={value}")
    with open(path, "w", encoding="cp1252", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
