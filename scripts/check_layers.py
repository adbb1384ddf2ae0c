#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Fails when an #include runs up the layers.

The layers, lowest first: base <- platform <- frame <- conf <- state <- crm <- peer, with sync
and bridge beside conf (on frame and below); kovahactl on top, through the public headers,
the base and the library's header-only tables. A file may include only headers of its own layer
or of the layers it sits on. Public headers (include/kovaha_<subsystem>.h) belong to their
subsystem's layer. Tests and benchmarks sit above everything and are not checked.

Usage: scripts/check_layers.py [TOP]   (TOP defaults to the checkout holding this script)
"""
import os
import re
import sys

BELOW = {
    "base": set(),
    "platform": {"base"},
    "frame": {"base", "platform"},
    "conf": {"base", "platform", "frame"},
    "state": {"base", "platform", "frame", "conf"},
    "crm": {"base", "platform", "frame", "conf", "state"},
    "peer": {"base", "platform", "frame", "conf", "state", "crm"},
    "sync": {"base", "platform", "frame"},
    "bridge": {"base", "platform", "frame"},
}
SUBSYSTEMS = ("frame", "conf", "state", "crm", "peer", "sync", "bridge")

# kovahactl uses the public headers, the neutral base (the fixed-path table, to tell an
# operator which cluster tool is missing) and the library's header-only tables of domain
# facts: configuration types, constraint kinds, the resource chain, and the names of error
# codes, statuses and roles.
TOOL_MAY_INCLUDE_FROM_SRC = {
    "src/conf/conf_types.h",
    "src/crm/constraint_kinds.h",
    "src/crm/resource_chain.h",
    "src/frame/error_code_names.h",
    "src/state/status_names.h",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SEARCH = ("src", "include", "base/include", "platform/include")


def layer_of(path):
    parts = path.split("/")
    if parts[0] == "base":
        return "base"
    if parts[0] == "platform":
        return "platform"
    if parts[0] == "src" and len(parts) > 2 and parts[1] in SUBSYSTEMS:
        return parts[1]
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
    for root in ("base", "platform", "src", "include", "tools"):
        for folder, _, files in os.walk(os.path.join(top, root)):
            for f in files:
                if f.endswith((".h", ".cpp", ".c")):
                    yield os.path.relpath(os.path.join(folder, f), top)


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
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
                if target.startswith(("include/", "platform/include/", "base/include/")) or target in TOOL_MAY_INCLUDE_FROM_SRC:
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
