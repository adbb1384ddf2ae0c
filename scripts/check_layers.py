#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Fails when an #include runs up the layers, or the layers are told otherwise elsewhere.

The layers are the table ON below, the one place they are written: each layer with the one it
sits on directly; kovahactl on top. A file may include only headers of its own layer or of the
layers below it. docs/hacking.md shows them as the diagram this script draws, and
src/CMakeLists.txt lists the library's sources in their order; both are checked here. Public headers (include/kovaha_<subsystem>.h)
and the fact tables beside them (facts/include/facts/<subsystem>_<topic>.h) belong to their
subsystem's layer; kovahactl may include every one of them and the base, and nothing of src/.
Tests and benchmarks sit above everything and are not checked.

Usage: scripts/check_layers.py [TOP]   (TOP defaults to the checkout holding this script)
"""
import os
import re
import sys

# Lowest first: each layer and the one it sits on directly.
ON = (
    ("base", None),
    ("platform", "base"),
    ("frame", "platform"),
    ("conf", "frame"),
    ("state", "conf"),
    ("crm", "state"),
    ("peer", "crm"),
    ("sync", "frame"),
    ("bridge", "frame"),
)
TOOL_LINE = "public headers (include/) and the fact tables (facts/)  <-  kovahactl"


def below(layer):
    parent = dict(ON)[layer]
    return set() if parent is None else {parent} | below(parent)


BELOW = {layer: below(layer) for layer, _ in ON}
# The library's layers, in the order of src/CMakeLists.txt.
SUBSYSTEMS = tuple(layer for layer, _ in ON if layer not in ("base", "platform"))


def diagram():
    """The layers as docs/hacking.md draws them: a chain per line, a branch under its stem."""
    lines = []
    column = {}
    for layer, parent in ON:
        if parent is None:
            lines.append(layer)
            column[layer] = 0
        elif lines[-1].split()[-1] == parent:
            column[layer] = len(lines[-1]) + len("  <-  ")
            lines[-1] += "  <-  " + layer
        else:
            lines.append(" " * column[parent] + parent + "  <-  " + layer)
            column[layer] = len(lines[-1]) - len(layer)
    return "\n".join(lines + [TOOL_LINE]) + "\n"


def order_problems(top):
    """Where docs/hacking.md or src/CMakeLists.txt tell the layers otherwise than ON."""
    problems = []
    with open(os.path.join(top, "docs/hacking.md"), encoding="utf-8") as f:
        if "```\n" + diagram() + "```\n" not in f.read():
            problems.append("docs/hacking.md: the diagram of the layers is not this one:\n" + diagram())
    with open(os.path.join(top, "src/CMakeLists.txt"), encoding="utf-8") as f:
        listed = tuple(name.lower() for name in re.findall(r"^set\(KOVAHA_(\w+)_SOURCES", f.read(), re.M))
    if listed != SUBSYSTEMS:
        problems.append(f"src/CMakeLists.txt: the sources are listed by layer as {', '.join(listed)}, "
                        f"not in the layers' order {', '.join(SUBSYSTEMS)}")
    return problems

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SEARCH = ("src", "include", "facts/include", "base/include", "platform/include", "tools/kovahactl")


def layer_of(path):
    parts = path.split("/")
    if parts[0] == "base":
        return "base"
    if parts[0] == "platform":
        return "platform"
    if parts[0] == "src" and len(parts) > 2 and parts[1] in SUBSYSTEMS:
        return parts[1]
    if parts[0] == "facts" and parts[-1].split("_")[0] in SUBSYSTEMS:
        return parts[-1].split("_")[0]
    if parts[0] == "include":
        name = os.path.splitext(parts[-1])[0]
        if name in ("kovaha_export", "kovaha_c_compat", "kovaha_bool"):
            return "frame"
        # A subsystem's types, shared with C, sit in its layer.
        if name.endswith("_types"):
            name = name[: -len("_types")]
        if name.startswith("kovaha_") and name[len("kovaha_"):] in SUBSYSTEMS:
            return name[len("kovaha_"):]
    if parts[0] == "tools":
        return "tools"
    return None


def resolve(top, including, name):
    here = os.path.join(os.path.dirname(including), name)
    if os.path.isfile(os.path.join(top, here)):
        return os.path.normpath(here)
    for folder in SEARCH:
        candidate = os.path.join(folder, name)
        if os.path.isfile(os.path.join(top, candidate)):
            return os.path.normpath(candidate)
    return None


def sources(top):
    for root in ("base", "platform", "facts", "src", "include", "tools"):
        for folder, _, files in os.walk(os.path.join(top, root)):
            for f in files:
                if f.endswith((".h", ".cpp", ".c")):
                    yield os.path.relpath(os.path.join(folder, f), top)


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = order_problems(top)
    arrows = 0
    for path in sorted(sources(top)):
        own = layer_of(path)
        if own is None:
            continue
        with open(os.path.join(top, path), encoding="utf-8") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            target = resolve(top, path, name)
            if target is None:
                problems.append(f"{path}: includes \"{name}\", which is none of the project's headers")
                continue
            theirs = layer_of(target)
            arrows += 1
            if theirs is None or theirs == own:
                continue
            if own == "tools":
                if target.startswith(("include/", "facts/include/", "platform/include/", "base/include/")):
                    continue
                problems.append(f"{path}: kovahactl includes {target}, which is not a public header")
            elif theirs == "tools" or theirs not in BELOW[own]:
                problems.append(f"{path} ({own}) includes {target} ({theirs}), which sits above it")
    for p in problems:
        print(p)
    print(f"check_layers: {arrows} includes between project files, {len(problems)} against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
