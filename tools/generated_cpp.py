"""What the tools/gen_*.py scripts that write C++ tables have in common: reading a rows file,
checking row counts, spelling a C++ string literal, and the first lines and the writing of
the generated source.
"""

import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def content_lines(path):
    """Yields (line number, line) for each line of a rows file that is neither blank nor a
    comment starting with "#"."""
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        yield number, line


def expect_count(path, what, found, expected):
    if found != expected:
        sys.exit(f"{path}: {what} has {found} rows, expected {expected}")


def cpp_string(text):
    """The text as a C++ string literal: backslashes, double quotes and line feeds escaped,
    everything else as it stands."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def opening(banner, includes, namespace):
    """The first lines of a generated source up to its first table: the line saying which
    script wrote it, the include lines ("" between groups), the namespace and an unnamed
    namespace inside it."""
    return [banner, *includes, "", f"namespace {namespace} {{", "", "namespace {", ""]


def write_from_arguments(rows, output, build):
    """Runs a script used as `script [--check] [rows] [output.cpp]`: build turns the rows file
    into the source text, which is put in the house layout and written to the output, or with
    --check compared with the output, which must already hold it. rows and output are the
    defaults, relative to the top of the tree."""
    check = "--check" in sys.argv[1:]
    arguments = [a for a in sys.argv[1:] if a != "--check"]
    rows = pathlib.Path(arguments[0]) if len(arguments) > 0 else ROOT / rows
    output = pathlib.Path(arguments[1]) if len(arguments) > 1 else ROOT / output
    text = _formatted(build(rows), output, sys.exit)
    if check:
        if not output.exists() or output.read_text(encoding="utf-8") != text:
            sys.exit(f"{output} is not what {rows.name} gives")
        return
    output.write_text(text, encoding="utf-8")


def write_or_check(argv, output, text, source, fail):
    """Runs a script used as `script [--check]`: formats the source text as the committed file
    at output and writes it there, or with --check fails unless the committed file already
    holds it. source names the rows file in the failure; fail reports a failure and exits."""
    text = _formatted(text, output, fail)
    if "--check" in argv:
        if not output.exists() or output.read_text(encoding="utf-8") != text:
            fail(f"{output.relative_to(ROOT)} is not what the {source} gives")
        return
    output.write_text(text, encoding="utf-8")


def _formatted(text, output, fail):
    tool = shutil.which("clang-format-19")
    if tool is None:
        fail("clang-format-19 is needed to write a file the formatter leaves alone")
    result = subprocess.run(
        # The style is looked up from where the output lies, as for a file formatted in place.
        [tool, f"--assume-filename={output.resolve()}"],
        input=text,
        capture_output=True,
        text=True,
        check=True,
        cwd=ROOT,
    )
    return result.stdout
