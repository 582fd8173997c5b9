#!/usr/bin/env python3
"""Writes core/client-contract/src/failure_text_table.cpp from tools/failure_arms.txt.

The arms file holds one row per failure code the server may report, sorted by code:

    - 0x001E · 0 · after · " is too busy to accept gifts right now." ↵

code, chat message type (0, 7 or 26), arm kind and its texts. A ↵ after a text means the text
ends with a line feed; inside a text, \\" stands for a double quote. The script checks what
the failure lookup relies on (row count, code order, no code repeated, each kind with its
number of texts, the message types) and refuses to write a table that breaks any of them.

Usage: tools/gen_failure_texts.py [--check]
  --check  compare the generated text with the committed file instead of writing it
"""

import re
import sys

from generated_cpp import ROOT, cpp_string, opening, write_or_check

ARMS = ROOT / "tools" / "failure_arms.txt"
OUTPUT = ROOT / "core" / "client-contract" / "src" / "failure_text_table.cpp"

# Kind name in the file, its name in the code, and how many texts it carries.
KINDS = {
    "fixed": ("Fixed", 1),
    "replace": ("Replace", 1),
    "after": ("After", 1),
    "between": ("Between", 2),
    "twice": ("Twice", 2),
    "server": ("Server", 0),
    "replace-or": ("ReplaceOr", 2),
    "silent": ("Silent", 0),
}

# What the table must hold; a transcription slip shows up as a failed check here.
EXPECTED_ROWS = 344
EXPECTED_KINDS = {
    "fixed": 219, "replace": 98, "after": 20, "between": 1, "twice": 1, "server": 1,
    "replace-or": 1, "silent": 3,
}
MESSAGE_TYPES = {0, 7, 26}

ROW = re.compile(r"^- 0x([0-9A-Fa-f]+) · (\d+) · ([a-z-]+)(.*)$")
TEXT = re.compile(r'^ · "((?:[^"\\]|\\.)*)"( ↵)?')


def fail(message):
    sys.exit(f"gen_failure_texts: {message}")


def read_rows():
    rows = []
    for number, raw in enumerate(ARMS.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.rstrip()
        if not line or line.startswith("#"):
            continue
        row = ROW.match(line)
        if not row:
            fail(f"line {number}: cannot read {line!r}")
        code, message_type, kind, rest = int(row[1], 16), int(row[2]), row[3], row[4]
        if kind not in KINDS:
            fail(f"line {number}: unknown arm kind {kind!r}")
        texts = []
        while rest:
            text = TEXT.match(rest)
            if not text:
                fail(f"line {number}: cannot read the texts {rest!r}")
            value = re.sub(r"\\(.)", r"\1", text[1])
            if text[2]:
                value += "\n"
            texts.append(value)
            rest = rest[text.end() :]
        if len(texts) != KINDS[kind][1]:
            fail(f"line {number}: {kind} carries {KINDS[kind][1]} texts, not {len(texts)}")
        if message_type not in MESSAGE_TYPES:
            fail(f"line {number}: message type {message_type} is not 0, 7 or 26")
        rows.append((code, message_type, kind, texts))
    return rows


def check(rows):
    if len(rows) != EXPECTED_ROWS:
        fail(f"{len(rows)} rows, expected {EXPECTED_ROWS}")
    for (a, *_), (b, *_) in zip(rows, rows[1:]):
        if b <= a:
            fail(f"code {b:#06x} is out of order or repeated")
    kinds = {kind: 0 for kind in KINDS}
    for _, _, kind, _ in rows:
        kinds[kind] += 1
    if kinds != EXPECTED_KINDS:
        fail(f"kind counts {kinds}, expected {EXPECTED_KINDS}")


def literal(text):
    for ch in text:
        if ch != "\n" and (ord(ch) < 0x20 or ord(ch) > 0x7E):
            fail(f"unexpected character {ch!r} in a text")
    return cpp_string(text)


def render(rows):
    lines = opening(
        "// Written by tools/gen_failure_texts.py from tools/failure_arms.txt; do not edit.",
        ["#include <array>", "#include <ostrel/client-contract/failure_texts.hpp>", "#include <span>"],
        "ostrel::client_contract",
    )
    lines += [
        "using enum ArmKind;",
        "",
        "// clang-format off",
        f"constexpr std::array<ArmRow, {len(rows)}> kArms{{{{",
    ]
    for code, message_type, kind, texts in rows:
        fields = [f"0x{code:04X}", str(message_type), KINDS[kind][0]] + [
            literal(t) for t in texts + [""] * (2 - len(texts))
        ]
        lines.append("    {" + fields[0] + ", " + fields[1] + ", {" + ", ".join(fields[2:]) + "}},")
    lines += [
        "}};",
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "std::span<const ArmRow> arms() { return kArms; }",
        "",
        "}  // namespace ostrel::client_contract",
        "",
    ]
    return "\n".join(lines)


def main(argv):
    rows = read_rows()
    check(rows)
    write_or_check(argv, OUTPUT, render(rows), "arms file", fail)


if __name__ == "__main__":
    main(sys.argv[1:])
