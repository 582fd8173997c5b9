#!/usr/bin/env python3
"""Writes core/client-contract/src/action_name_table.cpp from tools/action_names.txt.

The names file holds the two tables of input action names, each under its heading:

    [game]
    MovementJump (0x31)
    UseQuickSlot_1 to UseQuickSlot_12 (0x10000042 to 0x1000004D)

A run stands for the names with the numbers between, on consecutive ids. "[game]" holds the
served game's own input action numbers, "[client]" the client's additions. The script checks
what the key maps rely on (row counts, id ranges, id order, no id or name repeated across
both tables, a run's length matching its ids) and refuses to write a table that breaks any.

Usage: tools/gen_action_names.py [--check]
  --check  compare the generated text with the committed file instead of writing it
"""

import re
import sys

from generated_cpp import ROOT, opening, write_or_check

NAMES = ROOT / "tools" / "action_names.txt"
OUTPUT = ROOT / "core" / "client-contract" / "src" / "action_name_table.cpp"

# What each table must hold; a transcription slip shows up as a failed check here.
EXPECTED = {
    "game": (422, 0x0, 0x1000013F),
    "client": (107, 0x20000001, 0x2000006F),
}

SINGLE = re.compile(r"^([A-Za-z][A-Za-z0-9_]*) \((0x[0-9A-Fa-f]+)\)$")
RUN = re.compile(
    r"^([A-Za-z][A-Za-z0-9_]*?)(\d+) to ([A-Za-z][A-Za-z0-9_]*?)(\d+) "
    r"\((0x[0-9A-Fa-f]+) to (0x[0-9A-Fa-f]+)\)$"
)


def fail(message):
    sys.exit(f"gen_action_names: {message}")


def read_tables():
    tables = {"game": [], "client": []}
    section = None
    for number, raw in enumerate(NAMES.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
            if section not in tables:
                fail(f"line {number}: unknown table {section!r}")
            continue
        if section is None:
            fail(f"line {number}: a name before any table heading")
        single = SINGLE.match(line)
        if single:
            tables[section].append((int(single[2], 16), single[1]))
            continue
        run = RUN.match(line)
        if not run:
            fail(f"line {number}: cannot read {line!r}")
        stem, first, last_stem, last = run[1], int(run[2]), run[3], int(run[4])
        first_id, last_id = int(run[5], 16), int(run[6], 16)
        if stem != last_stem or last < first or last_id - first_id != last - first:
            fail(f"line {number}: the run's names and ids do not match")
        for offset in range(last - first + 1):
            tables[section].append((first_id + offset, f"{stem}{first + offset}"))
    return tables


def check(tables):
    names = set()
    ids = set()
    for section, rows in tables.items():
        count, low, high = EXPECTED[section]
        if len(rows) != count:
            fail(f"the {section} table has {len(rows)} rows, expected {count}")
        if rows[0][0] != low or rows[-1][0] != high:
            fail(f"the {section} table runs from {rows[0][0]:#x} to {rows[-1][0]:#x}")
        for (a, _), (b, name) in zip(rows, rows[1:]):
            if b <= a:
                fail(f"{name} at {b:#x} is out of id order")
        for action_id, name in rows:
            if name in names:
                fail(f"the name {name} is repeated")
            if action_id in ids:
                fail(f"the id {action_id:#x} is repeated")
            names.add(name)
            ids.add(action_id)


def render(tables):
    game, client = tables["game"], tables["client"]
    every = game + client
    lines = opening(
        "// Written by tools/gen_action_names.py from tools/action_names.txt; do not edit.",
        [
            "#include <array>",
            "#include <cstdint>",
            "#include <ostrel/client-contract/action_names.hpp>",
            "#include <span>",
        ],
        "ostrel::client_contract",
    )
    lines += [
        "// clang-format off",
        f"constexpr std::array<ActionName, {len(every)}> kRows{{{{",
    ]
    for action_id, name in every:
        lines.append(f'    {{0x{action_id:X}, "{name}"}},')
    lines += [
        "}};",
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "std::span<const ActionName> game_actions() {",
        f"  return std::span<const ActionName>(kRows).first({len(game)});",
        "}",
        "",
        "std::span<const ActionName> client_actions() {",
        f"  return std::span<const ActionName>(kRows).subspan({len(game)});",
        "}",
        "",
        "}  // namespace ostrel::client_contract",
        "",
    ]
    return "\n".join(lines)


def main(argv):
    tables = read_tables()
    check(tables)
    write_or_check(argv, OUTPUT, render(tables), "names file", fail)


if __name__ == "__main__":
    main(sys.argv[1:])
