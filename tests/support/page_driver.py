"""What every display test shares, standard library only: a virtual display of
its own, the programs that run the real shell with their control connection
(the page test host, the application under test), and one driver for the
page of a window.

The driver waits for positive signals, never for a fixed time: a script that
turns true, a page that has settled (no timer of its own pending, every
command it sent answered), the input event the page has seen, a painted
frame. Screenshots are taken once the window shows a frame painted after
everything the test did.

Xvfb picks a free display itself (-displayfd), so tests of several
developers and CI jobs can run side by side.
"""
import collections
import ctypes
import ctypes.util
import itertools
import json
import os
import signal
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

ARTEFACTS = os.environ.get("VANTORY_ARTEFACTS", os.path.join(tempfile.gettempdir(), "vantory-display-artefacts"))

# How long a wait for a signal may take before the test fails. Generous: a
# loaded two-core machine draws slowly; a hang still fails with the last
# answer it saw. VANTORY_TEST_TIME_SCALE stretches it further.
WAIT = 60 * float(os.environ.get("VANTORY_TEST_TIME_SCALE", "1") or 1)
POLL = 0.05


class Skip(Exception):
    pass


def end_with_parent():
    """Child processes end with the test, even when the test is killed."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def stop_process(process, timeout=10):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_until(predicate, timeout=None, what=None):
    """Polls `predicate` until it gives a true value, which it answers."""
    deadline = time.monotonic() + (timeout or WAIT)
    last = None
    while True:
        last = predicate()
        if last:
            return last
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what or predicate}; last: {last!r}")
        time.sleep(POLL)


# --- the display --------------------------------------------------------------

class VirtualDisplay:
    def __init__(self, size="1280x800x24"):
        if not shutil.which("Xvfb"):
            raise Skip("Xvfb is not installed (scripts/install-deps installs it)")
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=end_with_parent)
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
        stop_process(self.process)


def processes():
    """(pid, name, parent pid) of every process still running."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The name may hold spaces and parentheses: the parent follows the last ')'.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        found.append((int(entry), name, int(stat[stat.rindex(")") + 2:].split()[1])))
    return found


def start_virtual_display():
    """A test module's virtual display; where none can start, the module's
    tests are skipped with the reason."""
    try:
        return VirtualDisplay()
    except Skip as skip:
        raise unittest.SkipTest(str(skip))


class DisplayModule:
    """The display of a test module: `display = DisplayModule()` at module
    level, `setUpModule = display.start`, `tearDownModule = display.stop`."""

    def __init__(self):
        self.virtual = None

    def start(self):
        self.virtual = start_virtual_display()

    def stop(self):
        if self.virtual:
            self.virtual.stop()

    @property
    def name(self):
        return self.virtual.display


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
    x11.XGrabServer.argtypes = [ctypes.c_void_p]
    x11.XUngrabServer.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    # The server is held for the walk: a window that a program destroys
    # between the listing and the question about it would otherwise end this
    # process through Xlib's default error handler (BadWindow).
    x11.XGrabServer(connection)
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
        x11.XUngrabServer(connection)
        x11.XCloseDisplay(connection)


# --- pictures -------------------------------------------------------------------

def read_png(path, rows_wanted=None):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG; with
    `rows_wanted`, only that many rows from the top are decoded."""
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
    for _ in range(height if rows_wanted is None else min(height, rows_wanted)):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        if kind == 1:
            for x in range(channels, stride):
                line[x] = (line[x] + line[x - channels]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind == 3:
            for x in range(stride):
                left = line[x - channels] if x >= channels else 0
                line[x] = (line[x] + (left + previous[x]) // 2) & 255
        elif kind == 4:
            for x in range(stride):
                a = line[x - channels] if x >= channels else 0
                b = previous[x]
                c = previous[x - channels] if x >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


def colours(png, top=0, step=3):
    width, height, rows = png
    return {rows[y][x] for y in range(top, height, step) for x in range(0, width, step)}


def share(png, colour, tolerance=2):
    """The part of the picture in this colour."""
    width, height, rows = png
    pixels = [rows[y][x] for y in range(0, height, 4) for x in range(0, width, 4)]
    return sum(all(abs(a - b) <= tolerance for a, b in zip(p, colour)) for p in pixels) / len(pixels)


def near(pixel, target, tolerance=2):
    return len(pixel) == len(target) and all(abs(a - b) <= tolerance for a, b in zip(pixel, target))


# --- programs with a control connection ----------------------------------------

class ControlledProgram:
    """A test program that runs the real shell (the page test host, the
    application under test) with its control connection (control/control.h)."""

    _runs = collections.Counter()

    def __init__(self, argv, display, log_name, env=None, log_dir=ARTEFACTS):
        self.dir = tempfile.mkdtemp(prefix="vantory-shell-test-")
        self.control_path = os.path.join(self.dir, "control.sock")
        os.makedirs(log_dir, exist_ok=True)
        # A program of the same name started again keeps the earlier one's log.
        ControlledProgram._runs[log_name] += 1
        runs = ControlledProgram._runs[log_name]
        self.log_path = os.path.join(log_dir, log_name + (f"-{runs}" if runs > 1 else "") + ".log")
        self.log = open(self.log_path, "wb")
        full_env = environment(display)
        full_env.update(env or {})
        page_script = os.path.join(self.dir, "watchers.js")
        with open(page_script, "w") as f:
            f.write("{" + WATCHERS + "}\n")  # a block: its names stay out of the page's
        self.process = subprocess.Popen(
            argv + ["--control", self.control_path, "--page-script", page_script],
            env=full_env, stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=end_with_parent)
        self.sock = None

        def connected():
            if self.process.poll() is not None:
                raise RuntimeError("the program ended early:\n" + self.output())
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(self.control_path)
            except (FileNotFoundError, ConnectionRefusedError):
                s.close()
                return None
            return s
        self.sock = wait_until(connected, what="the program's control socket")
        # An answer that never comes fails the test instead of holding it.
        self.sock.settimeout(3 * WAIT)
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
        answer = self.request("eval", window=window,
                              script=before + "setTimeout(() => location.reload(), 0); return true")
        if not answer["ok"] and "Unsupported result type" not in str(answer.get("error")):
            raise RuntimeError(f"reload failed: {answer['error']}")

    def wait_for(self, script, window="main", timeout=None):
        """Runs an async function body in the page until it returns a true value."""
        last = {}

        def answered():
            answer = self.request("eval", window=window, script=script)
            last["answer"] = answer
            return answer["ok"] and answer["value"]
        try:
            return wait_until(answered, timeout)
        except AssertionError:
            raise AssertionError(f"timed out waiting for {script.strip()[-300:]!r} in {window}; "
                                 f"last answer: {json.dumps(last.get('answer'))[:1000]}") from None

    def wait_until(self, predicate, timeout=None):
        return wait_until(predicate, timeout)

    def window(self, label):
        return next((w for w in self.value("windows") if w["label"] == label), None)

    def titles(self):
        return {w["label"]: w["title"] for w in self.value("windows")}

    def stop(self):
        if self.sock:
            self.sock.close()
        stop_process(self.process)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class PageHost(ControlledProgram):
    """The page test host with a fixture (a file, or a fixture's JSON) in
    place of the program's commands; `args` are more of its arguments
    (`--relay-script FILE`)."""

    def __init__(self, display, fixture, host=None, pages=None, env=None, name=None, args=()):
        self.scratch = tempfile.mkdtemp(prefix="vantory-page-host-")
        if not isinstance(fixture, str):
            path = os.path.join(self.scratch, (name or "fixture") + ".json")
            with open(path, "w") as f:
                json.dump(fixture, f)
            fixture = path
        host = host or os.environ["VANTORY_PAGE_HOST"]
        pages = pages or os.environ.get("VANTORY_TEST_PAGES") or os.environ["VANTORY_WEB_PAGES"]
        super().__init__([host, "--pages", pages, "--fixture", fixture, *args], display,
                         name or os.path.splitext(os.path.basename(fixture))[0], env)

    def calls(self, command=None):
        return [c for c in self.value("calls") if command is None or c["command"] == command]

    def stop(self):
        super().stop()
        shutil.rmtree(self.scratch, ignore_errors=True)


# The application's own content security policy, so a page that breaks it fails.
CSP = ("default-src 'self' customprotocol: asset:; connect-src ipc: ipc://localhost; "
       "img-src 'self' asset: asset://localhost blob: data:; style-src 'unsafe-inline' 'self'; font-src")

PREFERENCES = {"minimumConfidence": 100, "unusedAccountThresholdDays": 356,
               "rarelyUsedAccountMaxDifferentDays": 3, "locale": "en", "advancedMode": False}

PREFERENCES_UPDATE = "app://preferences/update"


def page_fixture(label, page, commands, title, size=(900, 700), dialogs=None, file_drop=True, keep_alive=False):
    """A page host's fixture with one window showing one of the built pages,
    the preferences read and the window colour answered."""
    return {
        "csp": CSP,
        "productName": "Vantory",
        # Closing the last window would end the host, and with it what it recorded: a
        # second window keeps it, beneath the tested one (made later, so on top).
        "windows": ([{"label": "notices", "page": "screen/notices.html", "width": 300, "height": 200,
                      "createAtStart": True}] if keep_alive else [])
        + [{"label": label, "page": page, "title": title, "width": size[0], "height": size[1],
            "createAtStart": True, "fileDrop": file_drop}],
        "commands": {
            "app_preferences_get_preferences": {"resolve": PREFERENCES},
            "app_window_set_background_color": {"resolve": None},
            **commands,
        },
        "dialogs": dialogs or [],
    }


# --- pages ------------------------------------------------------------------------

# The page's watchers: the timers it sets, the commands it sends until their
# answers arrive, the input it is given. The programs run them before the
# page's own scripts (--page-script); a script of the driver starts them
# where they do not run yet.
WATCHERS = """
const watched = window.__watched ??= (() => {
  const state = {timers: new Set(), calls: new Map(), sent: [], inputs: [], seen: 0};
  const setTimer = window.setTimeout.bind(window);
  const clearTimer = window.clearTimeout.bind(window);
  window.setTimeout = (callback, delay, ...rest) => {
    const id = setTimer((...args) => {
      state.timers.delete(id);
      if (typeof callback === 'function') callback(...args);
    }, delay, ...rest);
    state.timers.add(id);
    return id;
  };
  window.clearTimeout = (id) => {
    state.timers.delete(id);
    clearTimer(id);
  };
  document.addEventListener('vantory-shell-call', (e) => {
    try {
      const [id, message] = JSON.parse(e.detail);
      const command = JSON.parse(message).command;
      state.calls.set(id, command);
      state.sent.push(command);
    } catch {}
  }, true);
  // The reply's detail is "[id,reply]": the id is read without parsing the reply.
  document.addEventListener('vantory-shell-reply', (e) => {
    state.calls.delete(Number(/^\\[(\\d+),/.exec(e.detail)?.[1]));
  }, true);
  for (const type of ['pointermove', 'pointerdown', 'pointerup', 'click', 'dragover', 'drop', 'dragend']) {
    window.addEventListener(type, (e) => state.inputs.push({type, x: e.clientX, y: e.clientY, n: ++state.seen}),
                            {capture: true, passive: true});
  }
  window.addEventListener('keydown', (e) => state.inputs.push({type: 'keydown', key: e.key, n: ++state.seen}),
                          {capture: true, passive: true});
  return state;
})();
"""

# Helpers every script of the driver gets, and the page's watchers. Elements
# in document order across shadow trees: `deep(selector)` (from a root),
# `one(selector)`, `$$('A >> B')` (B anywhere inside A), `$(...)`; `text` of
# an element as the user reads it, shadow trees with what is slotted into
# them, its parts spaced (`shown`: run together); the user's ways of changing
# a select or an input.
PRELUDE = """
const deep = (selector, root = document) => {
  const found = [];
  const walk = (node) => {
    for (const child of node.children) {
      if (child.matches(selector)) found.push(child);
      if (child.shadowRoot) walk(child.shadowRoot);
      walk(child);
    }
  };
  walk(root.shadowRoot ?? root);
  return found;
};
const one = (selector, root) => {
  const found = deep(selector, root)[0];
  if (!found) throw new Error('nothing matches ' + selector);
  return found;
};
const within = (selector, root) => {
  const found = [];
  const visit = (scope) => {
    for (const el of scope.querySelectorAll('*')) {
      if (el.matches(selector)) found.push(el);
      if (el.shadowRoot) visit(el.shadowRoot);
    }
  };
  if (root.shadowRoot) visit(root.shadowRoot);
  visit(root);
  return found;
};
const $$ = (selector, root = document) =>
  selector.split(' >> ').reduce((scopes, part) => scopes.flatMap((scope) => within(part, scope)), [root]);
const $ = (selector, root) => $$(selector, root)[0] ?? null;
const text = (element) => {
  if (!element) return null;
  const parts = [];
  const walk = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return void parts.push(node.data);
    if (node.nodeType !== Node.ELEMENT_NODE && node.nodeType !== Node.DOCUMENT_FRAGMENT_NODE) return;
    if (['style', 'script', 'select', 'option'].includes(node.localName)) return;
    if (node.localName === 'slot') {
      const assigned = node.assignedNodes({flatten: true});
      return void (assigned.length ? assigned : [...node.childNodes]).forEach(walk);
    }
    if (node.shadowRoot) return void [...node.shadowRoot.childNodes].forEach(walk);
    [...node.childNodes].forEach(walk);
  };
  walk(element);
  return parts.join(' ').replace(/\\s+/g, ' ').trim();
};
// The same with the text nodes run together, as they stand on screen.
const shown = (element) => {
  const visit = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return node.textContent;
    if (node.nodeType !== Node.ELEMENT_NODE && node.nodeType !== Node.DOCUMENT_FRAGMENT_NODE) return '';
    if (node.localName === 'style' || node.localName === 'script') return '';
    if (node.localName === 'slot') {
      const assigned = node.assignedNodes({flatten: true});
      return (assigned.length ? assigned : [...node.childNodes]).map(visit).join('');
    }
    return [...(node.shadowRoot ?? node).childNodes].map(visit).join('');
  };
  return element ? visit(element).replace(/\\s+/g, ' ').trim() : null;
};
const choose = (element, value) => {
  const select = element.localName === 'select' ? element : deep('select', element)[0];
  select.value = value;
  select.dispatchEvent(new Event('change', {bubbles: true}));
};
const enter = (element, value) => {
  const input = element.localName === 'input' ? element : deep('input', element)[0];
  input.value = value;
  input.dispatchEvent(new Event('change', {bubbles: true}));
};
const type = (element, value) => {
  const input = element.localName === 'input' ? element : element.shadowRoot?.querySelector('input') ?? deep('input', element)[0];
  input.focus();
  input.value = value;
  input.dispatchEvent(new InputEvent('input', {bubbles: true, composed: true}));
};
// What stands directly in a block's own content area (not in blocks below it).
const own = (block, tag) => [...one('app-view-filter-rules-rule-predicate-dropzone', block).children].filter((e) => e.localName === tag);
// The element that has the keyboard focus, inside shadow trees; none when
// the page has none. `describe`: its place as hosts and tags.
const focused = () => {
  let e = document.activeElement;
  while (e?.shadowRoot?.activeElement) e = e.shadowRoot.activeElement;
  return e && e !== document.body && e !== document.documentElement ? e : null;
};
const describe = (e) => {
  const parts = [];
  for (let n = e; n; n = n.getRootNode().host) parts.unshift(n.localName + (n.id ? '#' + n.id : ''));
  return parts.join(' > ');
};
const frames = async (n) => { for (let i = 0; i < n; i++) await new Promise((r) => requestAnimationFrame(r)); };
const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
${WATCHERS}
// No timer of the page pending, and every command it sent answered (but
// those named, which may wait for long).
const settled = (waiting = []) =>
  watched.timers.size === 0 && [...watched.calls.values()].every((command) => waiting.includes(command));
const animationsDone = () => document.getAnimations().every((a) =>
  a.playState !== 'running' || a.effect?.getComputedTiming?.().iterations === Infinity);
""".replace("${WATCHERS}", WATCHERS)

_marks = itertools.count(1)


class Page:
    """The page of one window of a controlled program."""

    def __init__(self, program, window="main"):
        self.program = program
        self.window_label = window

    # --- scripts -------------------------------------------------------------

    def js(self, body):
        return self.program.eval(PRELUDE + body, window=self.window_label)

    def wait_js(self, body, timeout=None):
        """Runs `body` until it returns a true value, which it answers. A wait
        that fails keeps a picture of the window beside the screenshots."""
        try:
            return self.program.wait_for(PRELUDE + body, window=self.window_label, timeout=timeout)
        except AssertionError as failure:
            last = str(failure).rsplit("; last answer: ", 1)[-1]
            shot = os.path.join(ARTEFACTS, f"failed-wait-{self.window_label}-{next(_marks)}.png")
            try:
                self.program.value("screenshot", window=self.window_label, path=shot)
            except (RuntimeError, OSError):
                shot = "none"
            raise AssertionError(f"timed out waiting for {body.strip()!r} in {self.window_label}: {last}"
                                 f" (window now: {shot})\n{self.program.output()[-2000:]}") from None

    def wait_started(self, element):
        """Waits until the page's element shows its view (and its watchers run)."""
        return self.wait_js(f"return !!document.querySelector('{element}')?.shadowRoot?.firstElementChild")

    def settle(self, waiting=()):
        """Waits until the page has settled: no timer of its own pending and
        every command it sent answered (but `waiting`); what an answer or a
        timer sets off has run by then."""
        self.wait_js(f"return settled({json.dumps(list(waiting))})")

    def inputs_seen(self):
        return self.js("return watched.seen")

    # --- the window ------------------------------------------------------------

    def window(self):
        return self.program.window(self.window_label)

    def screen_point(self, point):
        """The screen point of a page point, or of a box's middle."""
        w = self.window()
        if isinstance(point, dict):
            point = (point["x"] + point["width"] / 2, point["y"] + point["height"] / 2)
        return [int(w["pageX"] + point[0]), int(w["pageY"] + point[1])]

    # --- input -------------------------------------------------------------------

    def point(self, expr, scroll="nearest"):
        """The middle of the element `expr` (a script expression), scrolled
        into view; of its first line where it is a link over two lines."""
        return self.wait_js(f"""
            const e = ({expr});
            if (!e) return null;
            e.scrollIntoView({{block: '{scroll}', inline: '{scroll}'}});
            await frames(2);
            const r = e.getClientRects()[0] ?? e.getBoundingClientRect();
            return r.width > 0 && r.height > 0 ? [r.x + r.width / 2, r.y + r.height / 2] : null;
        """)

    def pointer(self, to, click=False, seen="pointermove"):
        """Moves the real pointer to a page point (and clicks there), then
        waits until the page has had the event `seen` of it there: a later
        event than anything the move or click sets off in the page. A move
        to where the pointer is already goes by way of the next pixel."""
        w = self.window()
        screen = [int(w["pageX"] + to[0]), int(w["pageY"] + to[1])]
        at = [screen[0] - w["pageX"], screen[1] - w["pageY"]]
        if not click and getattr(self.program, "pointer_at", None) == screen:
            self.program.value("pointer", window=self.window_label, to=[at[0] + 1, at[1]])
        before = self.inputs_seen()
        self.program.value("pointer", window=self.window_label, to=at, click=click)
        self.program.pointer_at = screen
        if seen:
            self.wait_js(f"return watched.inputs.some((e) => e.n > {before} && e.type === {json.dumps(seen)}"
                         f" && e.x === {at[0]} && e.y === {at[1]})")

    def click(self, expr, scroll="nearest"):
        """A real click at the middle of the element, through the page's own
        hit testing; returns once the page has had it (the button's release:
        a menu that closes on the press takes the click's target with it)."""
        self.pointer(self.point(expr, scroll), click=True, seen="pointerup")

    def click_nothing(self, expr):
        """A real click on an element that takes none (a disabled button):
        returns once the page has had the pointer's next move, which comes
        after anything the click could set off."""
        at = self.point(expr)
        self.pointer(at, click=True, seen=None)
        self.pointer([at[0] + 1, at[1]])

    def hover(self, expr):
        self.pointer(self.point(expr))

    def pointer_away(self, to=(2, 2)):
        self.pointer(to)

    def drag_files(self, paths, to, via=None):
        """Drags files from a window of the program's own across the screen
        (by way of `via`) and drops them at a point of this page; returns
        once the drop is done with."""
        fields = {"paths": list(paths), "to": self.screen_point(to)}
        if via:
            fields["via"] = self.screen_point(via)
        self.program.value("dragFiles", **fields)

    def type(self, expr, value):
        """A new value in a kit input, as typing leaves it."""
        self.js(f"type(({expr}), {json.dumps(value)}); return true")

    def press(self, keys):
        """Presses keys on the real keyboard over the window ("Tab",
        "<Shift>Tab"); returns once the page has had the key, and with it
        what the key does by default (the focus moved)."""
        before = self.inputs_seen()
        self.program.value("keys", window=self.window_label, keys=keys)
        key = keys.rsplit(">", 1)[-1]
        self.wait_js(f"return watched.inputs.some((e) => e.n > {before} && e.type === 'keydown'"
                     f" && e.key === {json.dumps(key)})")

    # --- keyboard focus ----------------------------------------------------------

    def focus_stops(self, limit=80):
        """Tabs through the page with the real keyboard, round once: from
        where the focus is (or the page's start) until it comes back to the
        first control it reached, past the window's end where it leaves the
        page for a key. Answers where each control that took the focus
        stands (`describe`), in order; the page keeps them as
        `window.focusStops` for `focus_drawn`, and has the focus again."""
        self.js("focused()?.blur(); window.focusStops = []; return true")
        stops = []
        away = 0
        for _ in range(limit):
            self.press("Tab")
            stop = self.js("""
                const e = focused();
                if (!document.hasFocus() || !e) return {away: true};
                if (e === window.focusStops[0]) return null;
                window.focusStops.push(e);
                return describe(e);
            """)
            if stop is None:
                return stops
            if stop == {"away": True}:
                away += 1
                if away > 3:
                    raise AssertionError(f"the focus left the page and did not come back; reached {stops}")
                continue
            away = 0
            stops.append(stop)
        raise AssertionError(f"the focus did not come round after {limit} controls: {stops[-5:]}")

    def focus_drawn(self, index, name=None):
        """How the focus shows on the control at `focusStops[index]`, given it
        as the keyboard gives it: the pixels of the control and a margin
        around it with the focus and without (popovers the focus opens left
        out), compared. Answers {"matches": whether :focus-visible holds,
        "changed": the pixels that differ clearly, "perimeter": the control's
        outline length in pixels}. With `name`, the focused picture is kept."""
        margin = 6
        self.js("document.getElementById('__no-popovers') ?? document.head.insertAdjacentHTML('beforeend',"
                " '<style id=\"__no-popovers\">ui-popover-content { display: none !important; }</style>');"
                " return true")
        place = self.js(f"""
            const e = window.focusStops[{index}];
            e.focus();
            e.scrollIntoView({{block: 'nearest', inline: 'nearest'}});
            await frames(2);
            const r = e.getBoundingClientRect();
            const x = Math.max(0, Math.floor(r.left) - {margin}), y = Math.max(0, Math.floor(r.top) - {margin});
            const right = Math.min(innerWidth, Math.ceil(r.right) + {margin});
            const bottom = Math.min(innerHeight, Math.ceil(r.bottom) + {margin});
            return {{matches: e.matches(':focus-visible'), area: [x, y, right - x, bottom - y],
                    perimeter: 2 * (Math.round(r.width) + Math.round(r.height))}};
        """)
        focused_png = self._area_shot(place["area"], name)
        self.js(f"window.focusStops[{index}].blur(); await frames(2); return true")
        unfocused_png = self._area_shot(place["area"])
        _, _, a = focused_png
        _, _, b = unfocused_png
        changed = sum(1 for row_a, row_b in zip(a, b) for p, q in zip(row_a, row_b)
                      if sum(abs(x - y) for x, y in zip(p, q)) >= 60)
        return {"matches": place["matches"], "changed": changed, "perimeter": place["perimeter"]}

    def focus_not_shown(self):
        """Tabs through the page (`focus_stops`) and answers the controls
        that took the focus and do not show it clearly, with how they draw
        it, and every control reached. Shown clearly: :focus-visible holds
        and the focus changes at least half as many pixels as the control's
        outline is long (a ring around it, a marked edge)."""
        stops = self.focus_stops()
        hidden = []
        for index, stop in enumerate(stops):
            drawn = self.focus_drawn(index)
            if not drawn["matches"] or drawn["changed"] < drawn["perimeter"] / 2:
                hidden.append((stop, drawn))
        return hidden, stops

    def _area_shot(self, area, name=None):
        self.settle()
        self.wait_js("return animationsDone()")
        self.painted()
        os.makedirs(ARTEFACTS, exist_ok=True)
        path = os.path.join(ARTEFACTS, name if name else f".area-{os.getpid()}.png")
        self.program.value("screenshot", window=self.window_label, path=path, area=area)
        try:
            return read_png(path)
        finally:
            if not name:
                os.remove(path)

    # --- what is on screen -----------------------------------------------------

    def painted(self):
        """Waits until the window shows a frame painted after everything done
        so far: a mark drawn in the page's corner is seen on screen, then seen
        gone again."""
        mark = next(_marks)
        colour = [1 + mark % 50, 254, 3 + (mark * 7) % 250]
        self.js(f"""
            const mark = document.createElement('div');
            mark.id = '__painted';
            mark.style.cssText = 'position:fixed;left:0;top:0;width:6px;height:6px;z-index:2147483647;'
                + 'pointer-events:none;background:rgb({colour[0]},{colour[1]},{colour[2]})';
            document.getElementById('__painted')?.remove();
            document.documentElement.appendChild(mark);
            await frames(2);
            return true;
        """)
        self._wait_corner(lambda pixel: near(pixel, colour), "the page's mark on screen")
        self.js("document.getElementById('__painted')?.remove(); await frames(2); return true")
        self._wait_corner(lambda pixel: not near(pixel, colour), "the page's mark gone from the screen")

    def _wait_corner(self, check, what):
        os.makedirs(ARTEFACTS, exist_ok=True)
        path = os.path.join(ARTEFACTS, f".corner-{os.getpid()}.png")

        def corner():
            window = self.window()
            self.program.value("screenshot", window=self.window_label, path=path)
            width, height, _ = read_png(path, rows_wanted=0)
            top = height - window["pageHeight"]
            left = width - window["pageWidth"]
            _, _, rows = read_png(path, rows_wanted=top + 4)
            pixel = rows[top + 2][left + 2]
            return check(pixel)
        try:
            wait_until(corner, what=what)
        finally:
            if os.path.exists(path):
                os.remove(path)

    def screenshot(self, name, settle=True, least_colours=20, top=0):
        """Keeps a screenshot of the window (menu bar included) once it shows
        the page as it is now: with `settle`, once its animations that end
        have ended. It must show something. Answers (path, png)."""
        self.js("window.getSelection().removeAllRanges(); return true")
        if settle:
            self.wait_js("return animationsDone()")
        self.painted()
        os.makedirs(ARTEFACTS, exist_ok=True)
        path = os.path.join(ARTEFACTS, name if name.endswith(".png") else name + ".png")
        self.program.value("screenshot", window=self.window_label, path=path)
        png = read_png(path)
        shown = colours(png, top=top)
        if len(shown) <= least_colours:
            raise AssertionError(f"{path} looks blank ({len(shown)} colours)")
        return path, png


class FixturePage(Page):
    """One of the built pages alone in the page test host, with fixture
    answers in place of the program's commands (see page_fixture)."""

    def __init__(self, display, label, page, commands, title, **fixture):
        self.host = PageHost(display, page_fixture(label, page, commands, title, **fixture), name=label)
        super().__init__(self.host, label)
        self.label = label

    def stop(self):
        self.host.stop()

    def calls(self, command):
        """The arguments of every call of the command so far."""
        return [c["args"] for c in self.host.calls(command)]

    def wait_calls(self, command, count):
        """Waits for `count` calls of the command; answers their arguments."""
        return wait_until(lambda: len(self.calls(command)) >= count and self.calls(command),
                          what=f"{count} calls of {command}")

    def dialogs(self):
        return self.host.value("dialogs")

    def wait_dialogs(self, count):
        return wait_until(lambda: len(self.dialogs()) >= count and self.dialogs(), what=f"{count} dialogs")

    def answers(self, command, *answers):
        self.host.value("answers", commands={command: list(answers)})

    def answer_dialogs(self, *answers):
        self.host.value("answerDialogs", answers=list(answers))

    def emit(self, event, payload):
        self.host.value("emit", event=event, payload=payload)

    def set_preferences(self, **changes):
        """As the application announces a saved preference: the whole record to every window."""
        self.emit(PREFERENCES_UPDATE, {**PREFERENCES, **changes})

    def reload(self, started):
        """Loads the page again and waits until the script `started` is true in the new one."""
        self.host.reload(self.label, before="window.leaving = true; ")
        self.wait_js(f"if (window.leaving) return false; {started}")
