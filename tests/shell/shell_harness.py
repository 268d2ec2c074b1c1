"""Runs the page test host under a virtual display of its own and talks to it.

Standard library only. Xvfb picks a free display itself (-displayfd), so
tests of several developers and CI jobs can run side by side.
"""
import ctypes
import ctypes.util
import json
import os
import signal
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import zlib
import unittest


class Skip(Exception):
    pass


def _end_with_parent():
    """Child processes end with the test, even when the test is killed."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class VirtualDisplay:
    def __init__(self, size="1280x800x24"):
        if not shutil.which("Xvfb"):
            raise Skip("Xvfb is not installed (scripts/install-deps installs it)")
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_end_with_parent)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def environment(display):
    env = dict(os.environ)
    env["DISPLAY"] = display
    env.pop("WAYLAND_DISPLAY", None)
    env["NO_AT_BRIDGE"] = "1"  # no accessibility bus on a virtual display
    env["GDK_BACKEND"] = "x11"
    return env


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def shown_windows(display):
    """(name, width, height) of every top-level window on screen (Xlib
    through ctypes): what a window manager would list, for programs without
    a control connection."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    try:
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x11.XQueryTree(connection, x11.XDefaultRootWindow(connection), ctypes.byref(root),
                              ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
            return []
        shown = []
        viewable = 2
        for i in range(count.value):
            attributes = _XWindowAttributes()
            if not x11.XGetWindowAttributes(connection, children[i], ctypes.byref(attributes)):
                continue
            name = ctypes.c_char_p()
            if not x11.XFetchName(connection, children[i], ctypes.byref(name)):
                continue
            if name.value is not None and attributes.map_state == viewable:
                shown.append((name.value.decode(errors="replace"), attributes.width, attributes.height))
            x11.XFree(name)
        if children:
            x11.XFree(children)
        return shown
    finally:
        x11.XCloseDisplay(connection)


def start_virtual_display():
    """A test module's virtual display; where none can start, the module's
    tests are skipped with the reason."""
    try:
        return VirtualDisplay()
    except Skip as skip:
        raise unittest.SkipTest(str(skip))


class ControlledProgram:
    """A test program that runs the real shell (the page test host, the
    application under test) with its control connection (control/control.h)."""

    def __init__(self, argv, display, log_dir, log_name, env=None):
        self.dir = tempfile.mkdtemp(prefix="vantory-shell-test-")
        self.control_path = os.path.join(self.dir, "control.sock")
        os.makedirs(log_dir, exist_ok=True)
        self.log_path = os.path.join(log_dir, log_name + ".log")
        self.log = open(self.log_path, "wb")
        full_env = environment(display)
        full_env.update(env or {})
        self.process = subprocess.Popen(
            argv + ["--control", self.control_path],
            env=full_env, stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=_end_with_parent)
        self.sock = None
        deadline = time.monotonic() + 60
        while self.sock is None:
            if self.process.poll() is not None:
                raise RuntimeError("the program ended early:\n" + self.output())
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(self.control_path)
                self.sock = s
            except (FileNotFoundError, ConnectionRefusedError):
                s.close()
                if time.monotonic() > deadline:
                    raise RuntimeError("the program did not open its control socket")
                time.sleep(0.05)
        self.reader = self.sock.makefile("rb")

    def output(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def request(self, op, **fields):
        fields["op"] = op
        self.sock.sendall((json.dumps(fields) + "\n").encode())
        line = self.reader.readline()
        if not line:
            raise RuntimeError("the program closed the control connection:\n" + self.output())
        return json.loads(line)

    def value(self, op, **fields):
        answer = self.request(op, **fields)
        if not answer["ok"]:
            raise RuntimeError(f"{op} failed: {answer['error']}")
        return answer.get("value")

    def eval(self, script, window="main"):
        return self.value("eval", window=window, script=script)

    def reload(self, window="main", before=""):
        """Reloads a window's page. The answer of the script that asks for it
        can be lost with the page it ran in, so only a refused request counts."""
        answer = self.request("eval", window=window, script=before + "setTimeout(() => location.reload(), 0); return true")
        if not answer["ok"] and "Unsupported result type" not in str(answer.get("error")):
            raise RuntimeError(f"reload failed: {answer['error']}")

    def wait_for(self, script, window="main", timeout=30):
        """Polls an async function body until it returns a true value."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            answer = self.request("eval", window=window, script=script)
            if answer["ok"] and answer["value"]:
                return answer["value"]
            last = answer
            time.sleep(0.1)
        raise AssertionError(f"timed out waiting for {script!r}; last answer: {json.dumps(last)}")

    def wait_until(self, predicate, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError("timed out")

    def window(self, label):
        return next((w for w in self.value("windows") if w["label"] == label), None)

    def stop(self):
        if self.sock:
            self.sock.close()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class PageHost(ControlledProgram):
    """The page test host with a fixture in place of the program's commands."""

    def __init__(self, display, fixture, log_dir, host=None, pages=None, env=None):
        host = host or os.environ["VANTORY_PAGE_HOST"]
        pages = pages or os.environ["VANTORY_TEST_PAGES"]
        super().__init__([host, "--pages", pages, "--fixture", fixture], display, log_dir,
                         os.path.basename(fixture), env)


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, color, _, _, interlace = header
    assert depth == 8 and color in (2, 6) and interlace == 0, "unsupported PNG form"
    channels = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows
