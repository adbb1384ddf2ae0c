# SPDX-License-Identifier: LGPL-2.1-or-later
"""A writer's file-system calls, as strace recorded them, turned into operations on files.

strace runs the writer with every child (-f), every string in hex (-xx) and whole
(-s), so each write's bytes are exact. The calls are replayed against a model of the test
root (names to inodes, inodes to bytes), which turns descriptors into the files they name
and gives the operations a crash can keep or lose:

  ('creat', path, ino)         a name made for a new file
  ('write', ino, offset, data) bytes written (copy_file_range and sendfile included)
  ('trunc', ino, size)
  ('rename', src, dst) ('unlink', path) ('link', src, dst) ('mkdir', path) ('rmdir', path)
  ('fsync', ino)               a file synced (fsync or fdatasync)
  ('dirsync', path)            a folder synced
  ('sync',)                    everything synced
  ('step',)                    the writer's mark between two of its calls

Only what happens under the root is kept; descriptors elsewhere (pipes, /proc, libraries)
are followed only so that their numbers are never taken for a file of the root.
"""

import os
import re

TRACED = ("open,openat,creat,close,dup,dup2,dup3,fcntl,write,pwrite64,writev,pwritev,pwritev2,"
          "read,pread64,readv,lseek,copy_file_range,sendfile,ftruncate,truncate,fsync,fdatasync,"
          "sync,syncfs,rename,renameat,renameat2,unlink,unlinkat,link,linkat,symlink,symlinkat,"
          "mkdir,mkdirat,rmdir,pipe,pipe2,socket,socketpair,eventfd2,epoll_create1,memfd_create,"
          "accept,accept4,clone,clone3,fork,vfork,execve,access,faccessat,faccessat2,chdir")

STEP_MARK = "/KOVAHA-CRASH-STEP"

_LINE = re.compile(r"^(\d+)\s+(.*)$")
_CALL = re.compile(r"^([a-z0-9_]+)\((.*)\)\s+=\s+(-?\d+|\?)(?:\s+(\w+))?.*$", re.S)
_HEX = re.compile(r"\\x([0-9a-f]{2})")


class TraceError(Exception):
    pass


def split_args(text):
    """Splits strace's argument text at its top-level commas."""
    args, depth, quote, start, i = [], 0, False, 0, 0
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == '"':
                quote = False
        elif c == '"':
            quote = True
        elif c in "[{(":
            depth += 1
        elif c in "]})":
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[start:i].strip())
            start = i + 1
        i += 1
    if text[start:].strip():
        args.append(text[start:].strip())
    return args


def string_arg(arg):
    """The bytes of a quoted strace string ("\\x41..."), which must be whole."""
    m = re.match(r'^"((?:\\x[0-9a-f]{2})*)"(\.\.\.)?', arg)
    if not m:
        raise TraceError("not a string: %r" % arg[:80])
    if m.group(2):
        raise TraceError("a string was cut short: raise strace -s")
    return bytes(int(h, 16) for h in _HEX.findall(m.group(1)))


def _number(arg):
    arg = arg.strip()
    if arg.startswith("[") and arg.endswith("]"):
        arg = arg[1:-1]
    return int(arg, 0)


def read_calls(trace_path):
    """(pid, name, args, result, errno name) per finished call, in finishing order."""
    pending = {}
    calls = []
    with open(trace_path, encoding="latin-1") as f:
        for raw in f:
            m = _LINE.match(raw.rstrip("\n"))
            if not m:
                continue
            pid, rest = int(m.group(1)), m.group(2)
            if rest.endswith("<unfinished ...>"):
                pending[pid] = rest[: -len("<unfinished ...>")].rstrip()
                continue
            r = re.match(r"^<\.\.\. [a-z0-9_]+ resumed>\s?(.*)$", rest)
            if r:
                rest = pending.pop(pid, "") + r.group(1)
            c = _CALL.match(rest)
            if not c:
                continue  # signals, exits
            result = c.group(3)
            calls.append((pid, c.group(1), split_args(c.group(2)), None if result == "?" else int(result), c.group(4)))
    return calls


class FileModel:
    """Files under root: names to inodes and inodes to bytes, from a snapshot."""

    def __init__(self, snapshot):
        self.dirs = set(snapshot["dirs"])
        self.names = {}
        self.data = {}
        self.others = dict(snapshot["others"])  # links and the like, by path: kept as they are
        for path, content in snapshot["files"].items():
            ino = self.new_inode(content)
            self.names[path] = ino

    def new_inode(self, content=b""):
        ino = len(self.data)
        self.data[ino] = bytearray(content)
        return ino

    def copy(self):
        other = FileModel.__new__(FileModel)
        other.dirs = set(self.dirs)
        other.names = dict(self.names)
        other.data = {ino: bytearray(b) for ino, b in self.data.items()}
        other.others = dict(self.others)
        return other

    def apply(self, op):
        """Applies op; one whose object is not there (its creation lost) changes nothing."""
        kind = op[0]
        if kind == "creat":
            _, path, ino = op
            if os.path.dirname(path) in self.dirs and path not in self.names:
                self.names[path] = ino
                self.data.setdefault(ino, bytearray())
        elif kind == "write":
            _, ino, offset, data = op
            buf = self.data.setdefault(ino, bytearray())
            if len(buf) < offset:
                buf.extend(b"\0" * (offset - len(buf)))
            buf[offset:offset + len(data)] = data
        elif kind == "trunc":
            _, ino, size = op
            buf = self.data.setdefault(ino, bytearray())
            if size < len(buf):
                del buf[size:]
            else:
                buf.extend(b"\0" * (size - len(buf)))
        elif kind == "rename":
            _, src, dst = op
            if src in self.names and os.path.dirname(dst) in self.dirs:
                self.names[dst] = self.names.pop(src)
        elif kind == "unlink":
            self.names.pop(op[1], None)
            self.others.pop(op[1], None)
        elif kind == "link":
            _, src, dst = op
            if src in self.names and dst not in self.names and os.path.dirname(dst) in self.dirs:
                self.names[dst] = self.names[src]
        elif kind == "mkdir":
            if os.path.dirname(op[1]) in self.dirs:
                self.dirs.add(op[1])
        elif kind == "rmdir":
            if not any(os.path.dirname(p) == op[1] for p in list(self.names) + list(self.dirs)):
                self.dirs.discard(op[1])

    def files(self):
        """Path to content of every file."""
        return {path: bytes(self.data[ino]) for path, ino in self.names.items()}


class Replay:
    """Follows descriptors through the calls and yields the operations under root."""

    def __init__(self, root, model, cwd):
        self.root = root.rstrip("/")
        self.model = model
        self.cwd = cwd
        self.fds = {}  # pid -> {fd: entry}; entry: {'kind': 'file'|'dir'|'other', ...}
        self.ops = []

    def under_root(self, path):
        return path == self.root or path.startswith(self.root + "/")

    def table(self, pid):
        return self.fds.setdefault(pid, {})

    def resolve(self, pid, dirfd, path):
        if path.startswith("/"):
            return os.path.normpath(path)
        if dirfd is None or dirfd == "AT_FDCWD":
            return os.path.normpath(os.path.join(self.cwd, path))
        entry = self.table(pid).get(int(dirfd))
        if entry is None or entry.get("path") is None:
            return None
        return os.path.normpath(os.path.join(entry["path"], path))

    def emit(self, op):
        self.ops.append(op)
        self.model.apply(op)

    def opened(self, pid, fd, path, flags):
        entry = {"kind": "other", "path": path, "offset": 0, "append": "O_APPEND" in flags,
                 "cloexec": "O_CLOEXEC" in flags}
        if path is not None and self.under_root(path):
            if path in self.model.dirs or "O_DIRECTORY" in flags:
                entry["kind"] = "dir"
            else:
                ino = self.model.names.get(path)
                if ino is None and "O_CREAT" in flags:
                    ino = self.model.new_inode()
                    self.emit(("creat", path, ino))
                elif ino is not None and "O_TRUNC" in flags and ("O_WRONLY" in flags or "O_RDWR" in flags):
                    self.emit(("trunc", ino, 0))
                if ino is not None:
                    entry.update(kind="file", ino=ino)
        self.table(pid)[fd] = entry

    def entry(self, pid, fd):
        try:
            return self.table(pid).get(int(fd))
        except ValueError:
            return None

    def wrote(self, entry, data, offset=None):
        if entry is None or entry["kind"] != "file" or not data:
            if entry is not None and offset is None:
                entry["offset"] += len(data)
            return
        ino = entry["ino"]
        if offset is None:
            at = len(self.model.data[ino]) if entry["append"] else entry["offset"]
            entry["offset"] = at + len(data)
        else:
            at = offset
        self.emit(("write", ino, at, bytes(data)))

    def run(self, calls):
        for pid, name, args, result, _ in calls:
            self.call(pid, name, args, result)
        return self.ops

    def call(self, pid, name, a, result):
        ok = result is not None and result >= 0
        t = self.table(pid)
        if name in ("clone", "clone3", "fork", "vfork"):
            if ok and result > 0:
                child = self.table(result)
                for fd, e in t.items():
                    child.setdefault(fd, dict(e))
            return
        if name == "execve":
            if ok:
                for fd in [fd for fd, e in t.items() if e.get("cloexec")]:
                    del t[fd]
            return
        if name in ("access", "faccessat", "faccessat2"):
            path = string_arg(a[0] if name == "access" else a[1]).decode("latin-1")
            if path == STEP_MARK:
                self.ops.append(("step",))
            return
        if not ok:
            return
        if name in ("open", "creat", "openat"):
            dirfd, rest = (None, a) if name != "openat" else (a[0], a[1:])
            path = self.resolve(pid, dirfd, string_arg(rest[0]).decode("latin-1"))
            flags = rest[1] if name != "creat" else "O_WRONLY|O_CREAT|O_TRUNC"
            self.opened(pid, result, path, flags)
        elif name == "close":
            t.pop(int(a[0]), None)
        elif name in ("dup", "dup2", "dup3") or (name == "fcntl" and a[1].startswith("F_DUPFD")):
            src = self.entry(pid, a[0])
            e = dict(src) if src is not None else {"kind": "other", "path": None, "offset": 0,
                                                   "append": False}
            e["cloexec"] = (name == "dup3" and "O_CLOEXEC" in a[2]) or (name == "fcntl" and "CLOEXEC" in a[1])
            t[result] = e
        elif name == "fcntl" and a[1] == "F_SETFD":
            e = self.entry(pid, a[0])
            if e is not None:
                e["cloexec"] = "FD_CLOEXEC" in a[2]
        elif name in ("pipe", "pipe2", "socketpair"):
            pair = a[0] if name != "socketpair" else a[3]
            for fd in re.findall(r"-?\d+", pair):
                t[int(fd)] = {"kind": "other", "path": None, "offset": 0, "append": False,
                              "cloexec": name == "pipe2" and "O_CLOEXEC" in a[1]}
        elif name in ("socket", "eventfd2", "epoll_create1", "memfd_create", "accept", "accept4"):
            t[result] = {"kind": "other", "path": None, "offset": 0, "append": False, "cloexec": False}
        elif name == "write":
            self.wrote(self.entry(pid, a[0]), string_arg(a[1])[:result])
        elif name == "pwrite64":
            self.wrote(self.entry(pid, a[0]), string_arg(a[1])[:result], _number(a[3]))
        elif name in ("writev", "pwritev", "pwritev2"):
            data = b"".join(string_arg(s) for s in re.findall(r'iov_base=("(?:\\x[0-9a-f]{2})*"(?:\.\.\.)?)', a[1]))
            self.wrote(self.entry(pid, a[0]), data[:result], None if name == "writev" else _number(a[3]))
        elif name in ("read", "readv"):
            e = self.entry(pid, a[0])
            if e is not None:
                e["offset"] += result
        elif name == "lseek":
            e = self.entry(pid, a[0])
            if e is not None:
                e["offset"] = result
        elif name in ("copy_file_range", "sendfile"):
            if name == "copy_file_range":
                src, src_off, dst, dst_off = self.entry(pid, a[0]), a[1], self.entry(pid, a[2]), a[3]
            else:
                dst, src, src_off, dst_off = self.entry(pid, a[0]), self.entry(pid, a[1]), a[2], "NULL"
            if src is None or src["kind"] != "file":
                raise TraceError("%s from a file outside the root" % name)
            start = src["offset"] if src_off == "NULL" else _number(src_off)
            data = bytes(self.model.data[src["ino"]][start:start + result])
            if src_off == "NULL":
                src["offset"] += result
            self.wrote(dst, data, None if dst_off == "NULL" else _number(dst_off))
        elif name == "ftruncate":
            e = self.entry(pid, a[0])
            if e is not None and e["kind"] == "file":
                self.emit(("trunc", e["ino"], _number(a[1])))
        elif name == "truncate":
            path = self.resolve(pid, None, string_arg(a[0]).decode("latin-1"))
            if path in self.model.names:
                self.emit(("trunc", self.model.names[path], _number(a[1])))
        elif name in ("fsync", "fdatasync", "syncfs"):
            e = self.entry(pid, a[0])
            if name == "syncfs":
                self.emit(("sync",))
            elif e is not None and e["kind"] == "file":
                self.emit(("fsync", e["ino"]))
            elif e is not None and e["kind"] == "dir":
                self.emit(("dirsync", e["path"]))
        elif name == "sync":
            self.emit(("sync",))
        elif name in ("rename", "renameat", "renameat2", "link", "linkat"):
            if name in ("rename", "link"):
                src = self.resolve(pid, None, string_arg(a[0]).decode("latin-1"))
                dst = self.resolve(pid, None, string_arg(a[1]).decode("latin-1"))
            else:
                src = self.resolve(pid, a[0], string_arg(a[1]).decode("latin-1"))
                dst = self.resolve(pid, a[2], string_arg(a[3]).decode("latin-1"))
            if src is not None and dst is not None and self.under_root(dst):
                self.emit(("rename" if name.startswith("rename") else "link", src, dst))
        elif name in ("unlink", "unlinkat", "rmdir"):
            dirfd, p = (None, a[0]) if name != "unlinkat" else (a[0], a[1])
            path = self.resolve(pid, dirfd, string_arg(p).decode("latin-1"))
            if path is not None and self.under_root(path):
                gone_dir = name == "rmdir" or (name == "unlinkat" and "AT_REMOVEDIR" in a[2])
                self.emit(("rmdir" if gone_dir else "unlink", path))
        elif name in ("mkdir", "mkdirat"):
            dirfd, p = (None, a[0]) if name == "mkdir" else (a[0], a[1])
            path = self.resolve(pid, dirfd, string_arg(p).decode("latin-1"))
            if path is not None and self.under_root(path):
                self.emit(("mkdir", path))
        elif name in ("symlink", "symlinkat"):
            link = string_arg(a[-1]).decode("latin-1")
            path = self.resolve(pid, a[1] if name == "symlinkat" else None, link)
            if path is not None and self.under_root(path):
                self.model.others[path] = "symlink"
        elif name == "chdir":
            self.cwd = self.resolve(pid, None, string_arg(a[0]).decode("latin-1"))


def snapshot(root):
    """Every folder, regular file (with its bytes) and other entry under root."""
    dirs, files, others = [], {}, {}
    for top, subdirs, names in os.walk(root):
        dirs.append(os.path.normpath(top))
        for d in list(subdirs):
            if os.path.islink(os.path.join(top, d)):
                subdirs.remove(d)
                others[os.path.join(top, d)] = "symlink"
        for n in names:
            p = os.path.join(top, n)
            if os.path.islink(p) or not os.path.isfile(p):
                others[p] = "other"
            else:
                with open(p, "rb") as f:
                    files[p] = f.read()
    return {"dirs": dirs, "files": files, "others": others}
