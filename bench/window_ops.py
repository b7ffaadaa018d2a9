"""The window's file operations on many groups, driven from outside with real X events.

Used by `window.py --operations`. For each size, on a tree of groups of two small files:
  - session A on a fresh copy: the search (検索する, Alt+B), the preview (下見する, Alt+V), the
    export (検索結果の書き出し, Alt+F W, into a CSV file), the bulk delete (まとめて削除, Alt+A) and
    the undo of all of it (the report window's 元に戻す, Ctrl+Z);
  - session B on another fresh copy: the bulk delete, stopped with Esc once about half the files
    are gone: how long until the last file went (the trash folder's time) and until the report
    window's 中止 button went away;
  - `fdupes -rdN` on a third copy (its CPU time) and one `gio trash` call with the files that the
    bulk delete removes on a fourth (its wall time).
The window runs under Xvfb with openbox, as a user's would, with HOME, XDG_CONFIG_HOME,
XDG_DATA_HOME (so the trash) and XDG_CACHE_HOME in a folder beside the copies: the trash is on
the tree's file system. Nothing in the program knows that it is measured: the input comes
through XTEST (bench/input_probe.c, built on the fly), the times from the screen, from /proc
(the operation's thread, CPU times, peak memory) and from the file system.

While each operation runs, the probe clicks the main window's two first tabs in turn, 100 ms after
each answer, and takes the time until the tab bar changes: the worst of these is the worst input
delay. The operation's wall time runs from the key that starts it (for the delete, the answer to
its question) until its thread has ended.
"""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.realpath(__file__))
SCREEN = (2400, 1300)
MAIN_TITLE = "DoppletSearcher"
REPORT_AT = (1300, 40)
# From the main window's client area's top left corner: the middles of its first two tabs, the
# rows of the tab bar that a switch changes and a point on the bar's empty part, where the
# pointer goes right after each click (so that no tab looks hovered). Checked before every
# session.
TAB_POINTS = ((37, 36), (108, 36))
TAB_REGION = (0, 26, 200, 10)
PARK_POINT = (450, 36)


def log(text):
    print(text, file=sys.stderr, flush=True)


def build_probe(work):
    probe = os.path.join(work, "input_probe")
    subprocess.run(["cc", "-O2", "-o", probe, os.path.join(HERE, "input_probe.c"), "-lX11",
                    "-l:libXtst.so.6"], check=True)
    return probe


class Display:
    """Xvfb with openbox on a free display number."""

    def __init__(self):
        self.number = next(n for n in range(90, 200)
                           if not os.path.exists("/tmp/.X11-unix/X%d" % n)
                           and not os.path.exists("/tmp/.X%d-lock" % n))
        self.name = ":%d" % self.number
        self.programs = []  # ended before the display
        self.xvfb = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "%dx%dx24" % SCREEN,
                                      "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % self.number):
                break
            time.sleep(0.05)
        self.env = dict(os.environ, DISPLAY=self.name)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(1)

    def close(self):
        for process in self.programs:
            if process.poll() is None:
                process.kill()
                process.wait()
        for process in (self.wm, self.xvfb):
            process.terminate()
            process.wait()


def xdotool(display, *args, check=True):
    result = subprocess.run(["xdotool"] + [str(a) for a in args], env=display.env, capture_output=True,
                            text=True)
    if check and result.returncode != 0:
        raise RuntimeError("xdotool %s: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout.strip()


def find_window(display, title, timeout=60):
    """The id of the visible window whose name is `title`."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = xdotool(display, "search", "--onlyvisible", "--name", "^%s$" % title,
                        check=False).split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise RuntimeError("no window %s" % title)


def geometry(display, window):
    """The client area's position and size on the root window."""
    info = subprocess.run(["xwininfo", "-id", window], env=display.env, capture_output=True,
                          text=True, check=True).stdout
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                             "Width", "Height"))


def cpu_seconds(pid, tid=None):
    path = "/proc/%d/task/%d/stat" % (pid, tid) if tid else "/proc/%d/stat" % pid
    with open(path) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def tasks(pid):
    """The threads of the process that carry its own name: the toolkit names its threads (the
    file dialog's, say), a file operation's thread keeps the program's name."""
    found = set()
    try:
        listed = os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return found
    for task in listed:
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
                if comm.read().strip() == "dopplet":
                    found.add(int(task))
        except (FileNotFoundError, ProcessLookupError):  # a thread that has just ended
            pass
    return found


def peak_rss_mib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0


class Probe:
    """The input probe clicking the main window's tabs while an operation runs."""

    def __init__(self, binary, display, main):
        self.binary, self.display = binary, display
        x, y, _, _ = geometry(display, main)
        self.region = [x + TAB_REGION[0], y + TAB_REGION[1], TAB_REGION[2], TAB_REGION[3]]
        self.park = (x + PARK_POINT[0], y + PARK_POINT[1])
        self.points = [(x + px, y + py) for px, py in TAB_POINTS]
        self.process = None

    def run(self, *args):
        return subprocess.run([self.binary] + [str(a) for a in args], env=self.display.env,
                              capture_output=True, text=True).stdout.strip()

    def check(self):
        """That a click on the other tab changes the region: else the offsets are wrong."""
        # The first tab, surely: right after a message box a click may go astray.
        for _ in range(2):
            self.run("click", *self.points[0])
            time.sleep(1)
        for point in (self.points[1], self.points[0]):
            before = self.run("sum", *self.region)
            end = time.monotonic() + 10
            while self.run("sum", *self.region) == before and time.monotonic() < end:
                self.run("click", *point)
                time.sleep(0.5)
            if self.run("sum", *self.region) == before:
                subprocess.run(["import", "-window", "root", "/tmp/dopplet-bench/tabs.png"],
                               env=self.display.env)
                raise RuntimeError("the tab bar at %s did not change: see TAB_REGION in window_ops.py "
                                   "and /tmp/dopplet-bench/tabs.png" % self.region)

    def start(self, resume=False):
        if not resume:
            self.delays = []
        self.out = tempfile.TemporaryFile("w+")
        self.process = subprocess.Popen(
            [self.binary, "loop"] + [str(v) for v in self.region + list(self.points[0]) +
                                     list(self.points[1]) + [100] + list(self.park)],
            env=self.display.env, stdout=self.out)

    def stop(self):
        """The delays measured (ms) since start, the unanswered click's so far included."""
        self.pause()
        return self.delays

    def pause(self):
        """Stops clicking until start(resume=True): another window may then be activated, which
        a click on the main window would take back."""
        self.process.send_signal(signal.SIGTERM)
        self.process.wait()
        self.out.seek(0)
        self.delays += [float(line.split()[-1]) for line in self.out.read().split("\n") if line]
        self.out.close()


class Window:
    """One run of the program on a folder, in its own HOME."""

    def __init__(self, program, folder, home, display, probe_binary):
        self.display = display
        env = dict(display.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), LANG="C.UTF-8")
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.makedirs(env[key], exist_ok=True)
        self.trash_files = os.path.join(env["XDG_DATA_HOME"], "Trash", "files")
        self.log = open(os.path.join(home, "dopplet.log"), "w")
        self.process = subprocess.Popen([program, folder], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.pid = self.process.pid
        display.programs.append(self.process)
        try:
            self.main = find_window(display, MAIN_TITLE)
        except RuntimeError:
            raise RuntimeError("the window did not show (status %s): see %s"
                               % (self.process.poll(), self.log.name))
        xdotool(display, "windowmove", "--sync", self.main, 0, 0)
        time.sleep(0.5)
        self.probe = Probe(probe_binary, display, self.main)
        self.probe_binary = probe_binary
        self.report = None

    def keys(self, *keys, window=None):
        xdotool(self.display, "windowactivate", "--sync", window or self.main)
        xdotool(self.display, "key", "--clearmodifiers", *keys)

    def answer_message(self, key="Return", timeout=3600):
        """Waits for a message box over the main window and answers it with `key`."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            active = xdotool(self.display, "getactivewindow", check=False)
            if active and active not in (self.main, self.report):
                xdotool(self.display, "key", "--clearmodifiers", key)
                # Until the box has gone, the window ignores clicks: the probe waits for that.
                while active in xdotool(self.display, "search", "--onlyvisible", "--pid",
                                        self.pid, check=False).split():
                    time.sleep(0.01)
                return
            time.sleep(0.02)
        raise RuntimeError("no message box")

    def search(self):
        self.keys("alt+b")
        started = time.monotonic()
        self.answer_message()
        seconds = time.monotonic() - started
        time.sleep(0.5)
        self.probe.check()
        return seconds

    def place_report(self, timeout=60):
        """Finds the report window (the program's other large window) and moves it aside."""
        end = time.monotonic() + timeout
        while self.report is None and time.monotonic() < end:
            for window in xdotool(self.display, "search", "--onlyvisible", "--pid", self.pid,
                                  check=False).split():
                if window != self.main and geometry(self.display, window)[3] >= 300:
                    self.report = window
            time.sleep(0.05)
        if self.report is None:
            raise RuntimeError("no report window")
        xdotool(self.display, "windowmove", "--sync", self.report, *REPORT_AT)

    def operation(self, start, stop_when=None, done=None):
        """Runs the operation that `start` starts (it may return when it started; else when it
        returns); returns its numbers. `stop_when`, given the seconds since the start, says when
        to press Esc (then the stop's numbers come too). `done` says that an operation whose
        thread was too quick to be seen is over."""
        before = tasks(self.pid)
        cpu, window_cpu = cpu_seconds(self.pid), cpu_seconds(self.pid, self.pid)
        # The operation's thread is watched from before the start: a short one may be over
        # before the commands that start it have returned.
        watch = {"worker": None, "ended": None, "run": True, "before": before}

        def watch_threads():
            while watch["run"]:
                now = tasks(self.pid)
                if watch["worker"] is None and now - watch["before"]:
                    watch["worker"] = min(now - watch["before"])
                if watch["worker"] is not None and watch["worker"] not in now:
                    watch["ended"] = time.monotonic()
                    return
                time.sleep(0.002)

        watcher = threading.Thread(target=watch_threads)
        watcher.start()
        # A start that opens a dialog first forgets the threads that the dialog made.
        self.forget_threads = lambda: watch.update(before=tasks(self.pid), worker=None)
        # The commands' keys reach the buttons of the results page only while it is shown.
        self.probe.run("click", *self.probe.points[0])
        time.sleep(0.3)
        started = time.monotonic()
        started = start() or started
        self.probe.start()
        stop = {}
        while watch["ended"] is None:
            if watch["worker"] is None and done is not None and done():
                watch["ended"] = time.monotonic()
                break
            if stop_when is not None and not stop and watch["worker"] is not None and stop_when(
                    time.monotonic() - started):
                stop = self.press_stop()
            time.sleep(0.005)
        watch["run"] = False
        watcher.join()
        seconds = watch["ended"] - started
        time.sleep(0.3)  # the last batch reaches the lists; the probe sees any stall
        delays = self.probe.stop()
        result = {"wall_s": seconds, "cpu_s": cpu_seconds(self.pid) - cpu,
                  "window_cpu_s": cpu_seconds(self.pid, self.pid) - window_cpu,
                  "worst_input_ms": max(delays) if delays else None,
                  # Which click waited longest: 1 the first, len(delays) the last.
                  "worst_probe": delays.index(max(delays)) + 1 if delays else None,
                  "probes": len(delays)}
        if stop:
            result.update(stop)
            result["stopped_after_s"] = stop["esc_at"] - started
            result["stop_to_thread_end_ms"] = (started + seconds - stop["esc_at"]) * 1000
            result["stop_to_last_trash_ms"] = (self.last_trash_time() - stop["esc_wall"]) * 1000
            del result["esc_at"], result["esc_wall"]
        return result

    def press_stop(self):
        """Esc in the report window; the time until its 中止 button is gone."""
        x, y, w, h = geometry(self.display, self.report)
        self.probe.pause()
        xdotool(self.display, "windowactivate", "--sync", self.report)
        at, wall = time.monotonic(), time.time()
        answered = subprocess.run(
            [self.probe_binary] + [str(v) for v in
                                   ("key", "Escape", x + w - 90, y + h - 22, 80, 16, 10000)],
            env=self.display.env, capture_output=True, text=True).stdout.strip()
        # The probe's loop begins with the second tab: the first is shown again before it goes on.
        self.probe.run("click", *self.probe.points[0])
        time.sleep(0.3)
        self.probe.start(resume=True)
        return {"esc_at": at, "esc_wall": wall,
                "stop_to_button_gone_ms": None if answered == "timeout" else float(answered)}

    def last_trash_time(self):
        return os.stat(self.trash_files).st_mtime

    def trashed(self):
        try:
            return len(os.listdir(self.trash_files))
        except FileNotFoundError:
            return 0

    def close(self):
        """Closes the window; the time until the process has ended."""
        started = time.monotonic()
        xdotool(self.display, "windowactivate", "--sync", self.main)
        xdotool(self.display, "key", "--clearmodifiers", "alt+F4")
        try:
            status = self.process.wait(120)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None
        if status != 0:
            log("the window ended with status %d: see %s" % (status, self.log.name))
        return time.monotonic() - started


def copy_tree(tree, to):
    if os.path.exists(to):
        shutil.rmtree(to)
    subprocess.run(["cp", "-a", tree, to], check=True)


def files_of(tree, suffix):
    found = []
    for folder, _, names in os.walk(tree):
        found += [os.path.relpath(os.path.join(folder, n), tree) for n in names
                  if n.endswith(suffix)]
    return found


def run_fdupes(copy):
    """CPU seconds of `fdupes -rdN` on the copy."""
    started = time.monotonic()
    child = subprocess.Popen(["fdupes", "-rdN", copy], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    return {"wall_s": time.monotonic() - started, "cpu_s": usage.ru_utime + usage.ru_stime}


def run_gio_trash(copy, home):
    """Wall seconds of one `gio trash` call with the second file of every group."""
    names = files_of(copy, "-1.txt")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
    os.makedirs(env["XDG_DATA_HOME"], exist_ok=True)

    def big_stack():  # the argument list is larger than the default limit allows
        resource.setrlimit(resource.RLIMIT_STACK, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

    started = time.monotonic()
    child = subprocess.Popen(["gio", "trash"] + names, cwd=copy, env=env, preexec_fn=big_stack)
    _, status, usage = os.wait4(child.pid, 0)
    return {"wall_s": time.monotonic() - started, "cpu_s": usage.ru_utime + usage.ru_stime,
            "files": len(names), "status": status}


def measure(program, tree, groups, work, display, probe, stop_fraction=0.5):
    """All the numbers of one size."""
    numbers = {"groups": groups}
    # Session A: search, preview, export, delete, undo.
    copy = os.path.join(work, "copy")
    home = os.path.join(work, "home-a")
    shutil.rmtree(home, ignore_errors=True)
    copy_tree(tree, copy)
    window = Window(program, copy, home, display, probe)
    numbers["search_s"] = window.search()
    numbers["search_peak_rss_mib"] = peak_rss_mib(window.pid)
    log("search %.1f s" % numbers["search_s"])

    def preview():
        window.keys("alt+v")
        window.place_report()

    numbers["preview"] = window.operation(preview)
    log("preview %s" % numbers["preview"])
    export = os.path.join(work, "export.csv")
    if os.path.exists(export):
        os.remove(export)

    def start_export():
        window.keys("alt+f", "w")
        time.sleep(1)  # the file dialog
        xdotool(display, "type", "--delay", "2", export)
        # The export may be over before xdotool returns.
        window.forget_threads()
        at = time.monotonic()
        xdotool(display, "key", "Return")
        return at

    numbers["export"] = window.operation(start_export, done=lambda: os.path.exists(export))
    numbers["export"]["bytes"] = os.path.getsize(export) if os.path.exists(export) else 0
    log("export %s" % numbers["export"])

    def delete():
        window.keys("alt+a")
        window.answer_message("alt+y")
        at = time.monotonic()
        window.place_report()
        return at

    numbers["delete"] = window.operation(delete)
    numbers["delete"]["trashed"] = window.trashed()
    log("delete %s" % numbers["delete"])

    def undo():
        window.keys("ctrl+z", window=window.report)

    numbers["undo"] = window.operation(undo)
    numbers["undo"]["left_in_trash"] = window.trashed()
    log("undo %s" % numbers["undo"])
    numbers["peak_rss_mib"] = peak_rss_mib(window.pid)
    numbers["close_s"] = window.close()

    # Session B: a delete stopped halfway.
    home = os.path.join(work, "home-b")
    shutil.rmtree(home, ignore_errors=True)
    copy_tree(tree, copy)
    window = Window(program, copy, home, display, probe)
    window.search()
    half = numbers["delete"]["wall_s"] * stop_fraction
    numbers["stopped_delete"] = window.operation(delete, stop_when=lambda s: s >= half)
    numbers["stopped_delete"]["trashed"] = window.trashed()
    log("stopped delete %s" % numbers["stopped_delete"])
    window.close()

    copy_tree(tree, copy)
    numbers["fdupes"] = run_fdupes(copy)
    log("fdupes %s" % numbers["fdupes"])
    copy_tree(tree, copy)
    home = os.path.join(work, "home-gio")
    shutil.rmtree(home, ignore_errors=True)
    numbers["gio_trash"] = run_gio_trash(copy, home)
    log("gio trash %s" % numbers["gio_trash"])
    shutil.rmtree(copy)
    shutil.rmtree(home, ignore_errors=True)
    return numbers
