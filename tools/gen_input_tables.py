#!/usr/bin/env python3
"""Writes the input layer's tables from the rows files beside this script:

  tools/input_keys.txt             the 145 keys with their virtual-key and scan codes
  tools/input_key_labels.txt       the display names of the keyboard's key codes
  tools/input_control_names.txt    the DirectInput control names of the four device types
  tools/input_maps.txt             the named input maps
  tools/input_program_actions.txt  the program's own input actions
  tools/input_keys_page.txt        the rows of the key settings page

into client/input/include/ostrel/input/input_key_table.hpp (the key enumeration) and
client/input/src/input_table.cpp (every other table). The script checks the row counts the
input layer relies on, that the keys run from 0 in order, that every label's code is a
keyboard control and every keyboard control has a label, that no input-map id or name repeats,
that the program's actions are the client's action names without the hotbar slots, and that
every page row names an action of tools/action_names.txt, with the rows per input map the key
settings page has; it refuses to write tables that break any.

Usage: tools/gen_input_tables.py [--check]
  --check  compare the generated texts with the committed files instead of writing them
"""

import re
import sys

from generated_cpp import ROOT, content_lines, cpp_string, expect_count, opening, write_or_check

TOOLS = ROOT / "tools"
KEYS = TOOLS / "input_keys.txt"
LABELS = TOOLS / "input_key_labels.txt"
CONTROLS = TOOLS / "input_control_names.txt"
MAPS = TOOLS / "input_maps.txt"
PROGRAM = TOOLS / "input_program_actions.txt"
PAGE = TOOLS / "input_keys_page.txt"
ACTIONS = TOOLS / "action_names.txt"
HEADER = ROOT / "client" / "input" / "include" / "ostrel" / "input" / "input_key_table.hpp"
SOURCE = ROOT / "client" / "input" / "src" / "input_table.cpp"

BANNER = "// Written by tools/gen_input_tables.py from the tools/input_*.txt rows; do not edit."

DEVICES = {"Keyboard": 153, "Mouse": 12, "Joystick": 82, "Virtual": 1}
PAGE_ROWS = {
    "MovementCommands": 14,
    "CameraControls": 12,
    "CameraAlternateControls": 10,
    "Combat": 1,
    "MeleeCombat": 5,
    "MissileCombat": 5,
    "MagicCombat": 21,
    "Emotes": 87,
    "ItemSelectionCommands": 26,
    "CharacterOptionCommands": 49,
    "UICommands": 41,
    "ChatCommands": 6,
    "QuickslotCommands": 19,
    "ToggleChatEntry": 1,
    "536870912": 71,
}
RUN = re.compile(r"^([A-Za-z][A-Za-z0-9_ ]*?)(\d+) to ([A-Za-z][A-Za-z0-9_ ]*?)(\d+)$")


def fail(message):
    sys.exit(f"gen_input_tables: {message}")


def number(text, path, line):
    try:
        return int(text, 0)
    except ValueError:
        fail(f"{path.name}:{line}: {text!r} is not a number")


def expand(text, path, line):
    """The names a run "A_1 to A_9" stands for, or the one name."""
    run = RUN.match(text)
    if not run:
        return [text]
    stem, first, last_stem, last = run[1], int(run[2]), run[3], int(run[4])
    if stem != last_stem or last < first:
        fail(f"{path.name}:{line}: the run {text!r} does not read")
    return [f"{stem}{n}" for n in range(first, last + 1)]


def read_keys():
    rows = []
    for line, text in content_lines(KEYS):
        fields = text.split()
        if len(fields) != 4:
            fail(f"{KEYS.name}:{line}: expected number, name, virtual key and scan code")
        index = number(fields[0], KEYS, line)
        if index != len(rows):
            fail(f"{KEYS.name}:{line}: key {index} out of order")
        vk = 0 if fields[2] == "-" else number(fields[2], KEYS, line)
        rows.append((fields[1], vk, number(fields[3], KEYS, line)))
    expect_count(KEYS, "the key table", len(rows), 145)
    if sorted(r[0] for r in rows) != [r[0] for r in rows]:
        fail("the keys are not in alphabetical order of their names")
    return rows


def read_labels():
    rows = []
    for line, text in content_lines(LABELS):
        code, tab, name = text.partition("\t")
        if not tab or not name:
            fail(f"{LABELS.name}:{line}: expected a code, a tab and a name")
        rows.append((number(code, LABELS, line), name))
    expect_count(LABELS, "the key labels", len(rows), 137)
    codes = [r[0] for r in rows]
    if codes != sorted(set(codes)):
        fail("the key labels are not in rising order of their codes")
    return rows


def read_controls():
    tables = {name: [] for name in DEVICES}
    device = None
    for line, text in content_lines(CONTROLS):
        if text.startswith("["):
            device = text.strip("[]")
            if device not in tables:
                fail(f"{CONTROLS.name}:{line}: unknown device {device!r}")
            continue
        if device is None:
            fail(f"{CONTROLS.name}:{line}: a name before any device heading")
        name, code = text.split()
        tables[device].append((name, number(code, CONTROLS, line)))
    names = set()
    for device, count in DEVICES.items():
        expect_count(CONTROLS, f"the {device} table", len(tables[device]), count)
        for name, _ in tables[device]:
            if name in names:
                fail(f"the control name {name} is repeated")
            names.add(name)
    return tables


def read_maps():
    rows = []
    for line, text in content_lines(MAPS):
        map_id, name = text.split()
        rows.append((number(map_id, MAPS, line), name))
    expect_count(MAPS, "the input-map names", len(rows), 29)
    if len({r[0] for r in rows}) != len(rows) or len({r[1] for r in rows}) != len(rows):
        fail("an input-map id or name is repeated")
    return rows


def read_action_names():
    """(game names, client names by id) of tools/action_names.txt."""
    names = {}
    client = {}
    section = None
    single = re.compile(r"^(\S+) \((0x[0-9A-Fa-f]+)\)$")
    run = re.compile(r"^(\S+?)(\d+) to (\S+?)(\d+) \((0x[0-9A-Fa-f]+) to (0x[0-9A-Fa-f]+)\)$")
    for _, text in content_lines(ACTIONS):
        text = text.strip()
        if text.startswith("["):
            section = text.strip("[]")
            continue
        found = single.match(text)
        pairs = []
        if found:
            pairs = [(found[1], int(found[2], 16))]
        else:
            found = run.match(text)
            first, first_id = int(found[2]), int(found[5], 16)
            pairs = [(f"{found[1]}{first + k}", first_id + k)
                     for k in range(int(found[4]) - first + 1)]
        for name, action in pairs:
            names[name] = action
            if section == "client":
                client[action] = name
    return names, client


def read_program(client_names):
    rows = []
    for line, text in content_lines(PROGRAM):
        fields = text.split("\t")
        if len(fields) != 4:
            fail(f"{PROGRAM.name}:{line}: expected ids, class, toggle type and name")
        ids, action_class, toggle, name = fields
        action_class, toggle = number(action_class, PROGRAM, line), number(toggle, PROGRAM, line)
        if " to " in ids:
            first, last = (number(x, PROGRAM, line) for x in ids.split(" to "))
            names = expand(name, PROGRAM, line)
            if len(names) != last - first + 1:
                fail(f"{PROGRAM.name}:{line}: the run's names and ids do not match")
            rows += [(first + k, n, action_class, toggle) for k, n in enumerate(names)]
        else:
            rows.append((number(ids, PROGRAM, line), name, action_class, toggle))
    expect_count(PROGRAM, "the program actions", len(rows), 71)
    expected = {a for a, n in client_names.items() if not n.startswith("UseHotbarSlot_")}
    if {r[0] for r in rows} != expected or len({r[0] for r in rows}) != len(rows):
        fail("the program actions are not the client's actions without the hotbar slots")
    return rows


def read_page(action_names, map_names):
    rows, extra = [], []
    map_ids = {name: map_id for map_id, name in map_names}
    for line, text in content_lines(PAGE):
        target = rows
        if text.startswith("extra "):
            target, text = extra, text[len("extra "):]
        head, colon, actions = text.partition(": ")
        if not colon:
            fail(f"{PAGE.name}:{line}: expected page, input map, a colon and the actions")
        page, input_map = head.split()
        map_id = map_ids.get(input_map)
        if map_id is None:
            map_id = number(input_map, PAGE, line)
        for item in actions.split(", "):
            for name in expand(item, PAGE, line):
                if name not in action_names:
                    fail(f"{PAGE.name}:{line}: {name} is not an action name")
                target.append((name, map_id, number(page, PAGE, line), input_map))
    expect_count(PAGE, "the key settings page", len(rows), 368)
    expect_count(PAGE, "the extra shortcut rows", len(extra), 3)
    for input_map, count in PAGE_ROWS.items():
        expect_count(PAGE, f"the page rows of {input_map}", sum(r[3] == input_map for r in rows),
                     count)
    return rows, extra


def render_header(keys):
    lines = [
        BANNER,
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        "namespace ostrel::input {",
        "",
        "// A key of the keyboard, named by its W3C UI Events code and numbered in alphabetical",
        "// order of those names; None (145) is no key.",
        "enum class InputKey : std::uint8_t {",
    ]
    lines += [f"  {name} = {index}," for index, (name, _, _) in enumerate(keys)]
    lines += [
        f"  None = {len(keys)},",
        "};",
        "",
        f"inline constexpr std::size_t kInputKeyCount = {len(keys)};",
        "",
        "}  // namespace ostrel::input",
        "",
    ]
    return "\n".join(lines)


def render_source(keys, labels, controls, maps, program, page, extra):
    lines = opening(
        BANNER,
        [
            '#include "tables.hpp"',
            "",
            "#include <ostrel/input/keys_page.hpp>",
            "",
            "#include <array>",
        ],
        "ostrel::input",
    )
    lines.append("// clang-format off")

    def table(kind, name, rows):
        lines.append(f"constexpr std::array<{kind}, {len(rows)}> {name}{{{{")
        lines.extend(f"    {{{row}}}," for row in rows)
        lines.extend(["}};", ""])

    table("tables::KeyRow", "kKeys",
          [f"{cpp_string(n)}, 0x{vk:02X}, 0x{scan:04X}" for n, vk, scan in keys])
    table("tables::KeyLabel", "kLabels", [f"0x{c:02X}, {cpp_string(n)}" for c, n in labels])
    for device, rows in controls.items():
        table("tables::ControlName", f"k{device}Names",
              [f"{cpp_string(n)}, {c}" for n, c in rows])
    table("tables::MapName", "kMapNames", [f"0x{i:X}, {cpp_string(n)}" for i, n in maps])
    table("tables::ProgramAction", "kProgramActions",
          [f"0x{i:08X}, {cpp_string(n)}, {c}, {t}" for i, n, c, t in program])
    table("PageRow", "kPageRows", [f"{cpp_string(n)}, 0x{m:X}, {p}" for n, m, p, _ in page])
    table("PageRow", "kExtraPageRows", [f"{cpp_string(n)}, 0x{m:X}, {p}" for n, m, p, _ in extra])
    lines += [
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "std::span<const tables::KeyRow> tables::keys() { return kKeys; }",
        "std::span<const tables::KeyLabel> tables::key_labels() { return kLabels; }",
        "std::span<const tables::ControlName> tables::control_names(DeviceType device) {",
        "  switch (device) {",
    ]
    for device in controls:
        lines += [f"    case DeviceType::{device}:", f"      return k{device}Names;"]
    lines += [
        "  }",
        "  return {};",
        "}",
        "std::span<const tables::MapName> tables::input_map_names() { return kMapNames; }",
        "std::span<const tables::ProgramAction> tables::program_actions() {",
        "  return kProgramActions;",
        "}",
        "std::span<const PageRow> keys_page_rows() { return kPageRows; }",
        "std::span<const PageRow> keys_page_extra_rows() { return kExtraPageRows; }",
        "",
        "}  // namespace ostrel::input",
        "",
    ]
    return "\n".join(lines)


def main(argv):
    keys = read_keys()
    labels = read_labels()
    controls = read_controls()
    keyboard_codes = {code for _, code in controls["Keyboard"]}
    if keyboard_codes != {code for code, _ in labels}:
        fail("the key labels and the keyboard's control names do not cover the same codes")
    maps = read_maps()
    action_names, client_names = read_action_names()
    program = read_program(client_names)
    page, extra = read_page(action_names, maps)
    write_or_check(argv, HEADER, render_header(keys), "key rows", fail)
    write_or_check(argv, SOURCE,
                   render_source(keys, labels, controls, maps, program, page, extra),
                   "input rows", fail)


if __name__ == "__main__":
    main(sys.argv[1:])
