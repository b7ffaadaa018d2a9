#!/usr/bin/env python3
"""Time dopplet-find on a chain of folders deeper than the longest path the system takes.

Builds (once) /tmp/dopplet-bench/chain-N: N nested folders named `d`, one inside
the other, with two copies at the bottom (a path of about 2N bytes: beyond
PATH_MAX = 4096 from about 2,040 levels on). Then runs, round-robin,
`dopplet-find TREE` and `find TREE` (the floor: walking the same folders),
each under /usr/bin/time, and prints the median wall time, the CPU time and
the peak memory of each. With --strace it also counts the system calls of one
run of dopplet-find (`strace -c -f`), openat and close among them.

    bench/deep.py --levels 3000 --strace
    bench/deep.py --levels 8000 15000 --runs 3
    bench/deep.py --levels 3000 --dopplet /path/to/older/dopplet-find

The chain is made one folder at a time relative to the folder before it and
removed with `rm -rf`, which also works below the path limit.
Python 3 standard library only.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DOPPLET = os.path.join(HERE, "..", "build", "src", "cli", "dopplet-find")


def make_chain(root, levels):
    tree = os.path.join(root, "chain-%d" % levels)
    done = tree + ".done"
    if os.path.exists(done):
        return tree
    subprocess.run(["rm", "-rf", tree], check=True)
    os.makedirs(tree)
    fd = os.open(tree, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(levels):
        os.mkdir("d", dir_fd=fd)
        deeper = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = deeper
    for name in ("a", "b"):
        f = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=fd)
        os.write(f, b"the same bytes\n")
        os.close(f)
    os.close(fd)
    open(done, "w").close()
    return tree


def timed(command, timeout):
    """(wall s, user + system s, max RSS KiB), or None after the timeout."""
    with tempfile.NamedTemporaryFile("r") as out:
        try:
            subprocess.run(["/usr/bin/time", "-o", out.name, "-f", "%e %U %S %M"] + command,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=timeout, check=True, cwd=tempfile.gettempdir())
        except subprocess.TimeoutExpired:
            return None
        wall, user, system, rss = out.read().split()[-4:]
    return float(wall), float(user) + float(system), int(rss)


def syscalls(command):
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["strace", "-c", "-f", "-o", out.name] + command,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       cwd=tempfile.gettempdir())
        counts = {}
        for line in out.read().splitlines():
            fields = line.split()
            if len(fields) >= 5 and re.fullmatch(r"[\d.]+", fields[0]):
                counts[fields[-1]] = int(fields[3])
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--levels", type=int, nargs="+", default=[3000, 8000, 15000])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dopplet", default=DEFAULT_DOPPLET)
    parser.add_argument("--root", default="/tmp/dopplet-bench")
    parser.add_argument("--timeout", type=float, default=600)
    parser.add_argument("--strace", action="store_true", help="count system calls too")
    args = parser.parse_args()

    print("| levels | tool | median wall s | CPU s | peak RSS MiB | openat | close |")
    print("|---:|---|---:|---:|---:|---:|---:|")
    for levels in args.levels:
        tree = make_chain(args.root, levels)
        tools = {"dopplet-find": [os.path.abspath(args.dopplet), tree], "find": ["find", tree]}
        runs = {name: [] for name in tools}
        for _ in range(args.runs):
            for name, command in tools.items():
                if runs[name] is not None:
                    result = timed(command, args.timeout)
                    runs[name] = None if result is None else runs[name] + [result]
        for name, results in runs.items():
            counts = syscalls(tools[name]) if args.strace and name == "dopplet-find" else {}
            if results is None:
                cells = ["timeout (> %g s)" % args.timeout, "-", "-"]
            else:
                cells = ["%.3f" % statistics.median(r[0] for r in results),
                         "%.3f" % statistics.median(r[1] for r in results),
                         "%.1f" % (max(r[2] for r in results) / 1024)]
            print("| %d | %s | %s | %s | %s |" % (
                levels, name, " | ".join(cells), counts.get("openat", "-"),
                counts.get("close", "-")), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
