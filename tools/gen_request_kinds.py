#!/usr/bin/env python3
"""Writes core/client-model/include/ostrel/client-model/objects/request_kind_table.hpp from
tools/request_kinds.txt: the 151 kinds of model request in their fixed order, each with the
message record it carries, the message's opcode and name, and the record's fields in order.

Also writes request_record_table.hpp beside it: the variant of the 151 message records in
kind order, with the protocol headers that declare them (found by scanning
core/protocol/include/ostrel/protocol/*.hpp for "struct <record> {").

Each row of the input is "kind | record | opcode | message name | fields".

Usage: tools/gen_request_kinds.py [--check]
  --check  compare the generated text with the committed files instead of writing them
"""
import glob
import os
import pathlib
import re
import sys

from generated_cpp import write_or_check

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "tools", "request_kinds.txt")
TARGET = os.path.join(ROOT, "core", "client-model", "include", "ostrel", "client-model",
                      "objects", "request_kind_table.hpp")
RECORD_TARGET = os.path.join(ROOT, "core", "client-model", "include", "ostrel", "client-model",
                             "objects", "request_record_table.hpp")
PROTOCOL_HEADERS = os.path.join(ROOT, "core", "protocol", "include", "ostrel", "protocol")


def fail(message):
    sys.exit(f"gen_request_kinds: {message}")


def rows():
    out = []
    with open(SOURCE, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            kind, record, opcode, message, fields = [p.strip() for p in line.split("|")]
            out.append((kind, record, int(opcode, 16), message, fields))
    return out


def main():
    table = rows()
    assert len(table) == 151, len(table)
    lines = [
        "// Written by tools/gen_request_kinds.py from tools/request_kinds.txt; do not edit.",
        "#pragma once",
        "",
        "// The kinds of request the model hands to the runtime, in their fixed order (the order is",
        "// the kind's number), with the message each is sent as.",
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <string_view>",
        "",
        "namespace ostrel::client_model {",
        "",
        "enum class RequestKind : std::uint8_t {",
    ]
    for kind, *_ in table:
        lines.append(f"  {kind},")
    lines += [
        "};",
        "",
        f"inline constexpr std::size_t kRequestKindCount = {len(table)};",
        "",
        "struct RequestKindInfo {",
        "  RequestKind kind;",
        "  std::string_view name;",
        "  // The message record the request carries.",
        "  std::string_view record;",
        "  std::uint16_t opcode;",
        "  // The message's name in the opcode table.",
        "  std::string_view message;",
        "  // The record's fields in order, \"name type\" separated by \", \"; empty when none.",
        "  std::string_view fields;",
        "};",
        "",
        "inline constexpr std::array<RequestKindInfo, kRequestKindCount> kRequestKinds{{",
    ]
    for kind, record, opcode, message, fields in table:
        # The catalogue writes a fixed-size array as "8 × u32"; keep the source ASCII.
        f = "" if fields == "none" else fields.replace("\u00d7", "x").replace('"', '\\"')
        lines.append(f'    {{RequestKind::{kind}, "{kind}", "{record}", 0x{opcode:04X}, "{message}",')
        lines.append(f'     "{f}"}},')
    lines += [
        "}};",
        "",
        "constexpr const RequestKindInfo& request_kind_info(RequestKind kind) {",
        "  return kRequestKinds[static_cast<std::size_t>(kind)];",
        "}",
        "",
        "}  // namespace ostrel::client_model",
        "",
    ]
    write_or_check(sys.argv[1:], pathlib.Path(TARGET), "\n".join(lines), "request kinds file",
                   fail)


def record_headers():
    """Maps each struct name declared in the protocol headers to its header's file name."""
    found = {}
    for path in sorted(glob.glob(os.path.join(PROTOCOL_HEADERS, "*.hpp"))):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in re.finditer(r"^struct (\w+) \{", text, re.M):
            found.setdefault(m.group(1), os.path.basename(path))
    return found


def write_records(table):
    headers = record_headers()
    missing = [record for _, record, *_ in table if record not in headers]
    assert not missing, f"records without a protocol header: {missing}"
    includes = sorted({headers[record] for _, record, *_ in table})
    lines = [
        "// Written by tools/gen_request_kinds.py from tools/request_kinds.txt; do not edit.",
        "#pragma once",
        "",
        "// The message record each request kind carries, as the alternatives of one variant in",
        "// kind order: alternative n is the record of RequestKind n.",
        "",
        "#include <variant>",
        "",
    ]
    lines += [f"#include <ostrel/protocol/{h}>" for h in includes]
    lines += ["", "namespace ostrel::client_model {", "", "using RequestRecord = std::variant<"]
    for i, (_, record, *_rest) in enumerate(table):
        end = ">;" if i == len(table) - 1 else ","
        lines.append(f"    protocol::{record}{end}")
    lines += ["", "}  // namespace ostrel::client_model", ""]
    write_or_check(sys.argv[1:], pathlib.Path(RECORD_TARGET), "\n".join(lines),
                   "request kinds file", fail)


if __name__ == "__main__":
    main()
    write_records(rows())
