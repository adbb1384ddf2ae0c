#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Fails when an exported function could let an exception out, or a C caller does not drive it.

The exports are the lists exports/kovaha_<subsystem>.txt, the library's ABI. For each
function among them this finds its definition under src/ and wants its body to be the guard:
the body's first statement calls kovaha::NoThrow (after the va_list and va_start of a
variadic function), so that whatever the body throws becomes the call's failure result.

Each function whose parameters and result C can spell (no std:: type, no [abi:cxx11] result,
no member, no record of the public headers that holds a std:: member) must also be an entry
{"Name", ...} of tests/contract/alloc_failure_calls_<subsystem>.c, the table of calls that
the C caller whose allocations fail one by one goes through.

Usage: scripts/check_guarded_exports.py [TOP]   (TOP defaults to the checkout holding this script)
"""
import glob
import os
import re
import sys

GUARD = re.compile(r"(?:return\s+|[\w:<>,* ]+?\s+\w+\s*=\s*)?kovaha::NoThrow\s*\(")
VARIADIC_PROLOGUE = re.compile(r"\s*(?:va_list\s+\w+\s*;|va_start\s*\([^;]*\)\s*;)")


def exports(top):
    """(subsystem, symbol, demangled or None) for each line of the export lists."""
    for path in sorted(glob.glob(os.path.join(top, "exports", "kovaha_*.txt"))):
        subsystem = os.path.basename(path)[len("kovaha_"):-len(".txt")]
        with open(path, encoding="utf-8") as f:
            for line in f:
                symbol, _, comment = line.partition("#")
                symbol, comment = symbol.strip(), comment.strip()
                if symbol:
                    yield subsystem, symbol, comment or None


def function_name(symbol, demangled):
    if demangled is None:
        return symbol
    return re.sub(r"\[abi:\w+\]", "", demangled.split("(", 1)[0])


def cpp_records(top):
    """The records of the public headers that hold a std:: member: C cannot make one."""
    records = set()
    for path in glob.glob(os.path.join(top, "include", "*.h")):
        with open(path, encoding="utf-8") as f:
            for name, body in re.findall(r"(?ms)^struct\s+(\w+)\s*\{(.*?)^\};", f.read()):
                if "std::" in body:
                    records.add(name)
    return records


def c_can_call(demangled, records):
    """Whether C can spell the call: no std:: type, no [abi:cxx11] result, no member, no
    parameter that is a record C cannot make."""
    if demangled is None:
        return True
    if any(cpp in demangled for cpp in ("::", "[abi:")):
        return False
    params = demangled.split("(", 1)[1] if "(" in demangled else ""
    return not any(word in records for word in re.findall(r"\w+", params))


def closing(text, start, open_char, close_char):
    """Index just past the bracket that closes the one at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == open_char:
            depth += 1
        elif text[i] == close_char:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def sources(top):
    found = {}
    for path in sorted(glob.glob(os.path.join(top, "src", "**", "*.cpp"), recursive=True)):
        with open(path, encoding="utf-8") as f:
            # Comments out, so that neither a name nor a brace in one counts.
            text = re.sub(r"//[^\n]*|/\*.*?\*/", "", f.read(), flags=re.S)
        found[os.path.relpath(path, top)] = text
    return found


def definitions(texts, name):
    """(file, body) of each definition of the function (overloads share a name): body None for
    an object or a defaulted member, which have no body of their own."""
    at_line_start = re.compile(r"(?m)^(?!static\b)(?:[A-Za-z_][^;{}()=]*?\b)?" + re.escape(name) + r"\s*([(\[=;])")
    found = []
    for path, text in texts.items():
        for match in at_line_start.finditer(text):
            if match.group(1) != "(":
                found.append((path, None))
                continue
            params_end = closing(text, match.end(1) - 1, "(", ")")
            rest = text[params_end:].lstrip()
            if rest.startswith("= default"):
                found.append((path, None))
                continue
            # A definition: what follows the parameters is its body (noexcept and the like
            # before it are allowed); a declaration ends in ';'.
            brace = rest.find("{")
            semicolon = rest.find(";")
            if brace < 0 or (0 <= semicolon < brace):
                continue
            body_start = params_end + (len(text[params_end:]) - len(rest)) + brace
            found.append((path, text[body_start + 1:closing(text, body_start, "{", "}") - 1]))
    return found


def guarded(body):
    rest = body
    while True:
        prologue = VARIADIC_PROLOGUE.match(rest)
        if prologue is None:
            break
        rest = rest[prologue.end():]
    return GUARD.match(rest.lstrip()) is not None


def caller_entries(top, subsystem):
    path = os.path.join(top, "tests", "contract", "alloc_failure_calls_%s.c" % subsystem)
    if not os.path.exists(path):
        return set()
    with open(path, encoding="utf-8") as f:
        return set(re.findall(r'\{\s*"(\w+)"\s*,', f.read()))


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    texts = sources(top)
    records = cpp_records(top)
    faults = []
    functions = 0
    entries = {}
    for subsystem, symbol, demangled in exports(top):
        name = function_name(symbol, demangled)
        found = definitions(texts, name)
        if not found:
            faults.append("%s (exports/kovaha_%s.txt): no definition under src/" % (name, subsystem))
            continue
        if all(body is None for _, body in found):
            continue
        functions += 1
        for path, body in found:
            if body is not None and not guarded(body):
                faults.append("%s: the body of %s does not begin with kovaha::NoThrow" % (path, name))
        if c_can_call(demangled, records):
            if subsystem not in entries:
                entries[subsystem] = caller_entries(top, subsystem)
            if name not in entries[subsystem]:
                faults.append("tests/contract/alloc_failure_calls_%s.c: no entry for %s" % (subsystem, name))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("%d of the exports' faults above" % len(faults), file=sys.stderr)
        return 1
    print("%d exported functions, each guarded; each that C can call driven by the C caller" % functions)
    return 0


if __name__ == "__main__":
    sys.exit(main())
