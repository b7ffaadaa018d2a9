#!/usr/bin/env python3
"""Benchmark dopplet-find's replacement of copies by links against jdupes.

Builds a tree of GROUPS groups of two files of SIZE bytes each (default 10,000
groups of two 100 KiB files) on a loop file system of its own, so that df
shows exactly what each tool frees:

- hard links, on ext4: `dopplet-find --link hard` beside `jdupes -rL` (or
  `rdfind -makehardlinks true` where jdupes is missing), each on its own copy
  of the tree;
- clones, on btrfs: `dopplet-find --link clone` beside `jdupes -rB` where this
  jdupes has it, else `cp --reflink=always` of the same files.

Before each tool the tree is made anew (copied without sharing blocks), read
once (warm cache) and synced. Each tool's wall time covers its whole run
(search and replacement). dopplet-find's trash (the originals of the replaced
copies) is emptied before df is read: that is when the space is free.
The df line compares the space freed with what `dopplet-find -n` announced.

Needs root (loop mounts), mkfs.ext4, mkfs.btrfs (btrfs-progs) and jdupes.
Python 3 standard library only.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DOPPLET = os.path.join(HERE, "..", "build", "src", "cli", "dopplet-find")


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


class LoopFs:
    """A file system of `kind` in an image file, mounted for the object's life."""

    def __init__(self, kind, size_mb, work):
        self.image = os.path.join(work, kind + ".img")
        self.mount = os.path.join(work, kind)
        os.makedirs(self.mount)
        with open(self.image, "wb") as f:
            f.truncate(size_mb << 20)
        mkfs = ["mkfs.btrfs", "-q", self.image] if kind == "btrfs" else \
            ["mkfs.ext4", "-q", "-F", self.image]
        run(mkfs, stdout=subprocess.DEVNULL)
        run(["mount", "-o", "loop", self.image, self.mount])

    def close(self):
        subprocess.run(["umount", self.mount])
        os.unlink(self.image)

    def used_bytes(self):
        # btrfs frees extents at its next commit: sync first.
        run(["sync", "-f", self.mount])
        out = subprocess.run(["df", "-B1", "--output=used", self.mount], check=True,
                             capture_output=True, text=True).stdout.split()
        return int(out[-1])


def make_source(path, groups, size, seed):
    """GROUPS groups of two files: a/DIR/N.bin and b/DIR/N.bin hold the same bytes."""
    rng = random.Random(seed)
    for i in range(groups):
        data = rng.randbytes(size)
        for side in ("a", "b"):
            folder = os.path.join(path, side, "%03d" % (i // 100))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "%d.bin" % i), "wb") as f:
                f.write(data)


def fresh_copy(source, tree):
    """A copy of `source` at `tree` that shares no blocks with it."""
    if os.path.exists(tree):
        shutil.rmtree(tree)
    run(["cp", "-a", "--reflink=never", source, tree])
    run(["sync"])
    for root, _, files in os.walk(tree):  # warm cache, for every tool alike
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                while f.read(1 << 20):
                    pass


def timed(cmd, env=None):
    start = time.monotonic()
    proc = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    return time.monotonic() - start, proc


def empty_trash(fs):
    """Empties the trash that the run used: XDG_DATA_HOME lies on the loop file system."""
    for name in os.listdir(fs.mount):
        if name == "data" or name.startswith(".Trash"):
            shutil.rmtree(os.path.join(fs.mount, name))


def clone_peer():
    help_text = subprocess.run(["jdupes", "--help"], capture_output=True, text=True).stdout
    if "--dedupe" in help_text:
        return "jdupes -rB", lambda tree: ["jdupes", "-q", "-rB", tree]
    return "cp --reflink=always", None


def hard_peer():
    if shutil.which("jdupes"):
        return "jdupes -rL", lambda tree: ["jdupes", "-q", "-rL", tree]
    return "rdfind -makehardlinks true", lambda tree: [
        "rdfind", "-makehardlinks", "true", "-outputname", os.devnull, tree]


def bench_kind(kind, fs_kind, args, work):
    fs = LoopFs(fs_kind, args.fs_mb, work)
    try:
        source = os.path.join(fs.mount, "source")
        log("%s: writing %d groups of two %d-byte files" % (kind, args.groups, args.size))
        make_source(source, args.groups, args.size, args.seed)
        tree = os.path.join(fs.mount, "tree")
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(fs.mount, "data"))
        rows = []

        # dopplet-find: what it announces, then what it does.
        fresh_copy(source, tree)
        _, dry = timed([args.dopplet, "-q", "--link", kind, "-n", tree], env)
        announced = int(dry.stderr.strip().splitlines()[-1].split(", ")[1].split()[0])
        fresh_copy(source, tree)
        before = fs.used_bytes()
        seconds, proc = timed([args.dopplet, "-q", "--link", kind, tree], env)
        summary = proc.stderr.strip().splitlines()[-1]
        in_trash = fs.used_bytes()
        empty_trash(fs)
        after = fs.used_bytes()
        rows.append(("dopplet-find --link " + kind, seconds, before, after, proc.returncode))
        dopplet_df = (before, in_trash, after, announced, summary)

        # The peer on a fresh copy of the same tree.
        name, command = hard_peer() if kind == "hard" else clone_peer()
        fresh_copy(source, tree)
        before = fs.used_bytes()
        if command is not None:
            seconds, proc = timed(command(tree))
            code = proc.returncode
        else:
            # cp --reflink=always of the same files: the cost of the clones alone, without a search.
            start = time.monotonic()
            code = 0
            for root, _, files in os.walk(os.path.join(tree, "b")):
                for f in files:
                    b = os.path.join(root, f)
                    a = b.replace(os.path.join(tree, "b"), os.path.join(tree, "a"), 1)
                    code |= subprocess.run(["cp", "--reflink=always", a, b]).returncode
            seconds = time.monotonic() - start
        after = fs.used_bytes()
        rows.append((name, seconds, before, after, code))
        return rows, dopplet_df
    finally:
        fs.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dopplet", default=DEFAULT_DOPPLET)
    ap.add_argument("--groups", type=int, default=10000)
    ap.add_argument("--size", type=int, default=100 * 1024)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--fs-mb", type=int, default=6144, help="size of each loop file system")
    ap.add_argument("--kinds", default="hard,clone")
    args = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("links.py needs root for its loop file systems")
    work = tempfile.mkdtemp(prefix="dopplet-links-")
    try:
        for kind in args.kinds.split(","):
            rows, (before, in_trash, after, announced, summary) = bench_kind(
                kind, "ext4" if kind == "hard" else "btrfs", args, work)
            base = rows[0][1]
            print("\n%s links, %d groups of two %d-byte files (%s)" %
                  (kind, args.groups, args.size, "ext4" if kind == "hard" else "btrfs"))
            print("%-28s %9s %8s %14s %6s" % ("tool", "seconds", "ratio", "bytes freed", "exit"))
            for name, seconds, b, a, code in rows:
                print("%-28s %9.2f %8.2f %14d %6d" % (name, seconds, seconds / base if base else 0,
                                                     b - a, code))
            print("dopplet-find df used: before %d, after (originals in the trash) %d, "
                  "after emptying the trash %d" % (before, in_trash, after))
            print("announced by -n: %d bytes; freed: %d bytes; %s" %
                  (announced, before - after, summary))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
