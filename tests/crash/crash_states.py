#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The crash-state tier: every state a crash could leave while a writer runs, checked.

Each writer of crash_writer runs once under strace in a test root of its own. From the
recorded calls (fs_trace.py) this builds the states a crash can leave under this
persistence model:

- the crash comes after any prefix of the calls;
- a write or truncation is kept for sure only once its file was synced after it, a new
  name, rename or removal only once its folder was synced after it (sync: everything);
- of the rest, any subset may be kept, whatever their order (every subset up to 2^8, else
  each one lost alone, each one kept alone, each run of them in call order and 64 more
  drawn at random), and a write kept may be kept only in part (its first half).

Each state is checked for each row's files:

- a file holds one of its versions byte for byte: its content before the call, after it,
  at each of the writer's steps and that of each file renamed into its place (as that file
  ends up); never a mix, an empty file or nothing, unless that is one of them (the cache
  may also be missing or empty: a miss, and readers go to ha.conf);
- after the whole call (which returned 0, its folder syncs done) only the new content;
- ha.conf and the cache never disagree: a key both hold has one value in both (readers
  take the cache's);
- the writer's own reader (the markers' role) answers as before, after or at a step;
- a file left beside a row's file that neither the old nor the new tree holds (a
  temporary, a scratch file) is gone once the writer has run again on that state.

The table goes to --table (header: writer, states, violations); the exit is 1 on any
violation or a row of fewer than 10 states. With --expect-violations (the tier's check of itself, on writers with a seeded
fault) the exit is 0 only when every row has at least one.
"""

import argparse
import itertools
import os
import random
import shutil
import stat
import subprocess
import sys

import fs_trace

HA_CONF = "/usr/kova/kovaha/etc/ha.conf"
CACHE = "/tmp/.ha.conf"
CONF_WRITER_FILES = [HA_CONF, CACHE]
MIN_STATES = 10
# The operations a crash may keep or lose (the others are syncs and marks).
CHANGES = ("creat", "write", "trunc", "rename", "unlink", "link", "mkdir", "rmdir")
MAX_ALL_SUBSETS = 8
RANDOM_SUBSETS = 64


def conf_pairs(content):
    """key -> value of a key="value" file; None when there is no file."""
    if content is None:
        return None
    pairs = {}
    for line in content.decode("latin-1").splitlines():
        key, sep, value = line.partition("=")
        if sep and len(value) >= 2 and value[0] == '"' and value[-1] == '"':
            pairs[key.strip()] = value[1:-1]
    return pairs


def cache_disagreements(files, root):
    conf = conf_pairs(files.get(root + HA_CONF))
    cache = conf_pairs(files.get(root + CACHE))
    if conf is None or cache is None:
        return []
    return ["the cache gives %s=%r, ha.conf %r" % (k, v, conf[k]) for k, v in sorted(cache.items())
            if k in conf and conf[k] != v]


def fake_drbd_role(files, root):
    if root + "/tmp/ha/ha_fake_drbd_primary" in files:
        return "primary"
    return "secondary" if root + "/tmp/ha/ha_fake_drbd_secondary" in files else "none"


class Row:
    def __init__(self, name, writer, files, scratch=(), agreement=False, reader=None):
        self.name, self.writer = name, writer
        # A missing or empty cache is a miss: readers go to ha.conf.
        self.may_vanish = [CACHE] if agreement else []
        self.files, self.scratch = list(files), list(scratch)
        self.agreement, self.reader = agreement, reader
        self.states = 0
        self.violations = []


def rows():
    conf = dict(agreement=True)
    return [
        Row("ha.conf value", "set-conf", [HA_CONF], **conf),
        Row("cache", "set-conf", [CACHE], **conf),
        Row("record", "record", CONF_WRITER_FILES, **conf),
        Row("reset", "reset", CONF_WRITER_FILES, **conf),
        Row("clean remote", "clean-remote", CONF_WRITER_FILES, **conf),
        Row("first line", "first-line", ["/var/lib/queue"]),
        Row("peer message file", "peer-message", ["/tmp/ha/req"]),
        Row("password files", "password-files",
            ["/usr/kova/kovaha/etc/confsync/rsync.pw", "/usr/kova/kovaha/etc/confsync/rsyncd.secrets"]),
        Row("command file", "command-file", [], scratch=["/tmp/crm_conf.xml"]),
        Row("host identity file", "host-identity", CONF_WRITER_FILES, **conf),
        Row("markers", "markers", ["/tmp/ha/ha_fake_drbd_primary", "/tmp/ha/ha_fake_drbd_secondary"],
            reader=fake_drbd_role),
    ]


def seeded_rows():
    return [
        Row("seeded: rename without a sync before it", "seeded-no-sync", ["/var/lib/seeded.conf"]),
        Row("seeded: rename before the write", "seeded-rename-first", ["/var/lib/seeded.conf"]),
    ]


def lock_folders(root):
    uid = os.geteuid()
    return [root + "/var/run/kovacore", root + "/tmp/.kovacore.locks.%d" % uid]


class Tree:
    """A test root's tree: folders and files with their modes, links with their targets."""

    def __init__(self, root):
        self.root = root
        snap = fs_trace.snapshot(root)
        self.snapshot = snap
        self.modes = {p: stat.S_IMODE(os.lstat(p).st_mode) for p in list(snap["dirs"]) + list(snap["files"])}
        self.links = {p: os.readlink(p) for p, kind in snap["others"].items() if os.path.islink(p)}


def materialize(state, old, new):
    """Turns the test root into the crash state's tree. Folders that stay are kept, not made
    again: a crash keeps their inodes, and the stand-in names its rewrite locks by them."""
    root = old.root
    for top, dirs, names in os.walk(root, topdown=False):
        for n in names + [d for d in dirs if os.path.islink(os.path.join(top, d))]:
            p = os.path.join(top, n)
            if p not in state.names:
                os.unlink(p)
        for d in dirs:
            p = os.path.join(top, d)
            if not os.path.islink(p) and p not in state.dirs:
                os.rmdir(p)
    for d in sorted(state.dirs, key=len):
        os.makedirs(d, exist_ok=True)
    for path, content in state.files().items():
        if os.path.islink(path):
            os.unlink(path)
        with open(path, "wb") as f:
            f.write(content)
        os.chmod(path, new.modes.get(path, old.modes.get(path, 0o600)))
    for path, target in {**old.links, **new.links}.items():
        if path in state.others and os.path.isdir(os.path.dirname(path)) and not os.path.lexists(path):
            os.symlink(target, path)
    for d in sorted(state.dirs, key=len, reverse=True):
        os.chmod(d, new.modes.get(d, old.modes.get(d, 0o755)))


class Tier:
    def __init__(self, program, work, strace):
        self.program, self.work, self.strace = program, work, strace

    def env(self, root):
        env = dict(os.environ, KOVAHA_SANDBOX_ROOT=root)
        env.pop("LD_PRELOAD", None)
        return env

    def writer(self, mode, name, root, traced=None):
        cmd = [self.program, mode, name]
        env = self.env(root)
        if traced:
            # LeakSanitizer cannot run under ptrace: the traced run of a sanitizer build goes
            # without it (the untraced runs keep it).
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
            cmd = [self.strace, "-f", "-qq", "-xx", "-s", "16777216", "-o", traced, "-e", "trace=" + fs_trace.TRACED] + cmd
        return subprocess.run(cmd, env=env, cwd=self.work, capture_output=True, text=True)

    def record(self, name):
        """Runs the writer once, traced: its operations and the trees before and after."""
        root = os.path.join(self.work, name)
        if os.path.exists(root):
            shutil.rmtree(root)
        os.makedirs(root)
        prep = self.writer("prepare", name, root)
        if prep.returncode != 0:
            raise fs_trace.TraceError("prepare %s failed: %s" % (name, prep.stderr))
        old = Tree(root)
        trace = os.path.join(self.work, name + ".trace")
        run = self.writer("run", name, root, traced=trace)
        if run.returncode != 0:
            raise fs_trace.TraceError("%s answered failure: %s" % (name, run.stderr))
        new = Tree(root)
        model = fs_trace.FileModel(old.snapshot)
        ops = fs_trace.Replay(root, model, self.work).run(fs_trace.read_calls(trace))
        # The replay must end where the writer did, or the states built from it are wrong.
        if model.files() != new.snapshot["files"]:
            differ = sorted(set(model.files().items()) ^ set(new.snapshot["files"].items()))
            raise fs_trace.TraceError("the trace of %s does not replay to its tree: %s" % (
                name, sorted({p for p, _ in differ})[:5]))
        return root, old, new, ops


def next_barrier(ops):
    """For each operation the index of the first later one that makes it durable."""
    inf = len(ops) + 1
    durable = [inf] * len(ops)
    for j, op in enumerate(ops):
        kind = op[0]
        if kind in ("write", "trunc"):
            needs = [("fsync", op[1])]
        elif kind in ("creat", "unlink", "mkdir", "rmdir"):
            needs = [("dirsync", os.path.dirname(op[1]))]
        elif kind in ("rename", "link"):
            needs = [("dirsync", os.path.dirname(op[1])), ("dirsync", os.path.dirname(op[2]))]
        else:
            continue
        at = 0
        for need in set(needs):
            found = next((k for k in range(j + 1, len(ops)) if ops[k] == need or ops[k][0] == "sync"), inf)
            at = max(at, found)
        durable[j] = at
    return durable


def relevant_ops(ops, old, folders):
    """Which operations touch the folders looked at, or a file ever named in them."""
    model = fs_trace.FileModel(old.snapshot)
    inodes = {ino for p, ino in model.names.items() if os.path.dirname(p) in folders}
    touched = []
    for op in ops:
        paths = [op[1]] if op[0] in ("creat", "unlink", "mkdir", "rmdir", "dirsync") else (
            [op[1], op[2]] if op[0] in ("rename", "link") else [])
        if op[0] == "creat" and os.path.dirname(op[1]) in folders:
            inodes.add(op[2])
        if op[0] in ("rename", "link") and os.path.dirname(op[2]) in folders and op[1] in model.names:
            inodes.add(model.names[op[1]])
        model.apply(op)
        touched.append(any(os.path.dirname(p) in folders or p in folders for p in paths))
    return [t or (op[0] in ("write", "trunc", "fsync") and op[1] in inodes) for op, t in zip(ops, touched)]


def subsets(volatile, rng):
    n = len(volatile)
    if n <= MAX_ALL_SUBSETS:
        for r in range(n + 1):
            yield from (set(c) for c in itertools.combinations(volatile, r))
        return
    seen = set()
    picks = [set(volatile), set()] + [set(volatile) - {j} for j in volatile] + [{j} for j in volatile]
    picks += [set(volatile[:k]) for k in range(1, n)] + [set(volatile[k:]) for k in range(1, n)]
    picks += [{j for j in volatile if rng.random() < 0.5} for _ in range(RANDOM_SUBSETS)]
    for s in picks:
        key = frozenset(s)
        if key not in seen:
            seen.add(key)
            yield s


def build(ops, upto, old, relevant, durable, kept, torn=None):
    state = fs_trace.FileModel(old.snapshot)
    for j in range(upto):
        op = ops[j]
        if relevant[j] and durable[j] >= upto and j not in kept:
            continue
        if j == torn:
            op = ("write", op[1], op[2], op[3][: (len(op[3]) + 1) // 2])
        state.apply(op)
    return state


def versions(ops, old, row, root):
    """Each file's allowed contents, and the reader's allowed answers."""
    model = fs_trace.FileModel(old.snapshot)
    files = {root + f: {old.snapshot["files"].get(root + f)} for f in row.files}
    answers = set()

    def take():
        current = model.files()
        for f in files:
            files[f].add(current.get(f))
        if row.reader:
            answers.add(row.reader(current, root))

    take()
    renamed_in = {f: [] for f in files}
    for op in ops:
        if op[0] == "rename" and op[2] in files and op[1] in model.names:
            renamed_in[op[2]].append(model.names[op[1]])
        model.apply(op)
        if op[0] == "step":
            take()
    take()
    # A file renamed into place is a version with the content it holds at the end: one
    # renamed in before it was written is not made whole by that.
    for f, inodes in renamed_in.items():
        files[f].update(bytes(model.data[ino]) for ino in inodes)
    return files, answers, model.files()


def describe(content):
    if content is None:
        return "nothing"
    return "an empty file" if not content else "%d bytes %r" % (len(content), content[:60])


def check_row(tier, row, recorded):
    root, old, new, ops = recorded
    folders = {os.path.dirname(root + f) for f in row.files + row.scratch} | set(lock_folders(root))
    relevant = relevant_ops(ops, old, folders)
    durable = next_barrier(ops)
    allowed, answers, final = versions(ops, old, row, root)
    targets = [root + f for f in row.files]
    looked_at = {os.path.dirname(root + f) for f in row.files + row.scratch}
    known = set(old.snapshot["files"]) | set(new.snapshot["files"])
    rng = random.Random(32)
    left_states = {}
    points = [0] + [i + 1 for i in range(len(ops)) if relevant[i]] + [len(ops)]
    for f in row.may_vanish:
        if root + f in allowed:
            allowed[root + f].update((None, b""))
    for upto in sorted(set(points)):
        volatile = [j for j in range(upto) if relevant[j] and durable[j] >= upto and ops[j][0] in CHANGES]
        variants = [(s, None) for s in subsets(volatile, rng)]
        variants += [(set(volatile), j) for j in volatile if ops[j][0] == "write" and len(ops[j][3]) > 1]
        for kept, torn in variants:
            state = build(ops, upto, old, relevant, durable, kept, torn)
            files = state.files()
            row.states += 1
            where = "after %d of %d calls, %d of %d unsynced kept%s" % (
                upto, len(ops), len(kept), len(volatile), ", one torn" if torn is not None else "")
            for t in targets:
                got = files.get(t)
                if got not in allowed[t]:
                    row.violations.append("%s holds %s (%s)" % (t[len(root):], describe(got), where))
                elif upto == len(ops) and got != final.get(t):
                    row.violations.append("%s holds %s after the call returned (%s)" % (
                        t[len(root):], describe(got), where))
            if row.agreement:
                row.violations += ["%s (%s)" % (d, where) for d in cache_disagreements(files, root)]
            if row.reader and row.reader(files, root) not in answers:
                row.violations.append("the reader answers %s (%s)" % (row.reader(files, root), where))
            left = sorted(p for p in files if os.path.dirname(p) in looked_at and p not in known)
            left += [root + s for s in row.scratch if root + s in files and root + s not in new.snapshot["files"]]
            if left:
                # What the next writer's clean-up goes by: the names left and the locks' records.
                locks = frozenset((p, c) for p, c in files.items() if os.path.dirname(p) in lock_folders(root))
                left_states.setdefault((tuple(left), locks), (state, left, where))
    # A file left behind is the next writer's to take away.
    for state, left, where in left_states.values():
        materialize(state, old, new)
        tier.writer("run", row.writer, root)
        for p in left:
            if os.path.lexists(p):
                row.violations.append("%s, left by a crash (%s), is still there after the next write" % (
                    p[len(root):], where))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--writer-program", required=True)
    ap.add_argument("--work", required=True, help="a scratch folder for the test roots and traces")
    ap.add_argument("--table", help="where the table goes")
    ap.add_argument("--expect-violations", action="store_true")
    ap.add_argument("--only", help="one row by its name")
    ap.add_argument("--all", action="store_true", help="print every violation, not the first five")
    args = ap.parse_args()
    strace = shutil.which("strace")
    if strace is None:
        print("crash_states: strace is missing (apt-get install strace)", file=sys.stderr)
        return 1 if os.environ.get("CI") == "true" else 77
    work = os.path.abspath(args.work)
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    tier = Tier(os.path.abspath(args.writer_program), work, strace)
    table_rows = seeded_rows() if args.expect_violations else rows()
    if args.only:
        table_rows = [r for r in table_rows if r.name == args.only]
    recorded = {}
    for row in table_rows:
        if row.writer not in recorded:
            recorded[row.writer] = tier.record(row.writer)
        check_row(tier, row, recorded[row.writer])
        # The next row of the same writer starts from the tree the run left, not a crash's.
        root, old, new, ops = recorded[row.writer]
        materialize(fs_trace.FileModel(new.snapshot), old, new)

    lines = ["| writer | states | violations |", "|---|---|---|"]
    lines += ["| %s | %d | %d |" % (r.name, r.states, len(r.violations)) for r in table_rows]
    text = "\n".join(lines) + "\n"
    print(text, end="")
    if args.table:
        os.makedirs(os.path.dirname(os.path.abspath(args.table)), exist_ok=True)
        with open(args.table, "w") as f:
            f.write(text)
    for r in table_rows:
        for v in r.violations if args.all else r.violations[:5]:
            print("%s: %s" % (r.name, v), file=sys.stderr)
        if len(r.violations) > 5 and not args.all:
            print("%s: ... %d more" % (r.name, len(r.violations) - 5), file=sys.stderr)
    few = [r.name for r in table_rows if r.states < MIN_STATES]
    if few:
        print("crash_states: fewer than %d states for %s" % (MIN_STATES, ", ".join(few)), file=sys.stderr)
        return 1
    if args.expect_violations:
        missed = [r.name for r in table_rows if not r.violations]
        if missed:
            print("crash_states: no violation found for %s" % ", ".join(missed), file=sys.stderr)
        return 1 if missed else 0
    shutil.rmtree(work)
    return 1 if any(r.violations for r in table_rows) else 0


if __name__ == "__main__":
    sys.exit(main())
