#!/usr/bin/env python3
"""Picks the units of a build that scripts/check-tidy still has to look at.

A unit is known clean when the check passed it before with the same check arguments, the
same clang-tidy and libc++, the same compile command and the same contents of its source and
of every file the build found it to include (ninja's dependency log). Each clean unit leaves
an empty stamp file named by that digest in the stamp folder; the digest holds no path of
the checkout, so another clone of the same sources finds the stamps too.

  pending.py BUILD ROOT STAMPS OUT KEY
writes OUT/compile_commands.json with the units that have no stamp and OUT/keys with their
digests, one a line, and prints how many units there are and how many are pending.
"""

import hashlib
import json
import os
import shlex
import subprocess
import sys


def read_deps(build):
    """Maps every output ninja has a dependency record for to the files it read."""
    text = subprocess.run(
        ["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True, text=True
    ).stdout
    deps = {}
    current = None
    for line in text.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(":", 1)[0]
            # A record ninja marks stale no longer describes the unit.
            deps[current] = [] if "(VALID)" in line else None
        elif current is not None and deps[current] is not None:
            deps[current].append(line.strip())
    return deps


def output_of(entry):
    if "output" in entry:
        return entry["output"]
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    for i, word in enumerate(words[:-1]):
        if word == "-o":
            return words[i + 1]
    return None


def main():
    build, root, stamps, out, key = sys.argv[1:6]
    build = os.path.abspath(build)
    root = os.path.abspath(root)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    deps = read_deps(build)
    digests = {}

    def content(path):
        if path not in digests:
            try:
                with open(path, "rb") as f:
                    digests[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                digests[path] = "missing"
        return digests[path]

    def plain(text):
        return text.replace(root, "<root>")

    pending, keys = [], []
    for entry in entries:
        files = deps.get(output_of(entry) or "")
        command = entry.get("command") or " ".join(entry.get("arguments", []))
        digest = None
        if files:
            h = hashlib.sha256()
            h.update(plain(key).encode())
            h.update(b"\0" + plain(command).encode())
            h.update(b"\0" + plain(entry["file"]).encode())
            for name in sorted(set(files)):
                path = os.path.normpath(os.path.join(entry["directory"], name))
                h.update(b"\0" + plain(path).encode() + b"=" + content(path).encode())
            digest = h.hexdigest()
        if digest is None or not os.path.exists(os.path.join(stamps, digest)):
            pending.append(entry)
            if digest is not None:
                keys.append(digest)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(pending, f, indent=1)
    with open(os.path.join(out, "keys"), "w", encoding="utf-8") as f:
        f.write("".join(k + "\n" for k in keys))
    print(f"{len(entries)} {len(pending)}")


if __name__ == "__main__":
    main()
