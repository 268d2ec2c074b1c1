"""What the page tests share: a page host serving the built pages with a
fixture of command answers, scripts that reach into the pages' shadow trees,
and screenshots that must show something."""
import json
import os
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "shell"))
import shell_harness as h  # noqa: E402

ARTEFACTS = os.environ.get("VANTORY_ARTEFACTS", os.path.join(tempfile.gettempdir(), "vantory-page-artefacts"))

# The application's own content security policy, so a page that breaks it fails here.
CSP = ("default-src 'self' customprotocol: asset:; connect-src ipc: ipc://localhost; "
       "img-src 'self' asset: asset://localhost blob: data:; style-src 'unsafe-inline' 'self'; font-src")

PREFERENCES = {"minimumConfidence": 100, "unusedAccountThresholdDays": 356,
               "rarelyUsedAccountMaxDifferentDays": 3, "locale": "en", "advancedMode": False}

# Helpers every script gets: elements in document order across shadow trees,
# and the user's ways of changing a select or an input.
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
// The text as the user reads it: shadow trees with what is slotted into them.
const text = (element) => {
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
// What stands directly in a block's own content area (not in blocks below it).
const own = (block, tag) => [...one('app-view-filter-rules-rule-predicate-dropzone', block).children].filter((e) => e.localName === tag);
const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 30)));
"""

display = None


def start_display():
    global display
    display = h.start_virtual_display()
    return display


def stop_display():
    if display:
        display.stop()


def pages_dir():
    return os.environ["VANTORY_WEB_PAGES"]


class PageHost:
    """The page host with one window showing one of the built pages."""

    def __init__(self, label, page, commands, title, size=(900, 700), dialogs=None, file_drop=True, keep_alive=False):
        self.label = label
        self.scratch = tempfile.mkdtemp(prefix="vantory-page-test-")
        fixture = {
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
        path = os.path.join(self.scratch, f"{label}.json")
        with open(path, "w") as f:
            json.dump(fixture, f)
        self.host = h.PageHost(display.display, path, ARTEFACTS, pages=pages_dir())

    def stop(self):
        self.host.stop()

    def js(self, body):
        return self.host.eval(PRELUDE + body, window=self.label)

    def wait_js(self, body, timeout=20):
        try:
            return self.host.wait_for(PRELUDE + body, window=self.label, timeout=timeout)
        except AssertionError as failure:
            last = str(failure).rsplit("; last answer: ", 1)[-1]
            raise AssertionError(f"timed out waiting for {body!r}: {last}") from None

    def calls(self, command):
        return [c["args"] for c in self.host.value("calls") if c["command"] == command]

    def wait_calls(self, command, count, timeout=10):
        return self.host.wait_until(lambda: len(self.calls(command)) >= count and self.calls(command), timeout=timeout)

    def dialogs(self):
        return self.host.value("dialogs")

    def answers(self, command, *answers):
        self.host.value("answers", commands={command: list(answers)})

    def answer_dialogs(self, *answers):
        self.host.value("answerDialogs", answers=list(answers))

    def emit(self, event, payload):
        self.host.value("emit", event=event, payload=payload)

    def set_preferences(self, **changes):
        """As the application announces a saved preference: the whole record to every window."""
        self.emit("app://preferences/update", {**PREFERENCES, **changes})

    def window(self):
        return self.host.window(self.label)

    def screen_point(self, box):
        """The screen point of a page point (a box's centre when given a box)."""
        w = self.window()
        if isinstance(box, dict):
            x, y = box["x"] + box["width"] / 2, box["y"] + box["height"] / 2
        else:
            x, y = box
        return [int(w["pageX"] + x), int(w["pageY"] + y)]

    def screenshot(self, name, case):
        """Keeps a screenshot of the window and checks that it is not blank."""
        os.makedirs(ARTEFACTS, exist_ok=True)
        path = os.path.join(ARTEFACTS, name + ".png")
        # The window can show a frame from a moment ago while the web view is
        # busy: wait for painted frames, then until two shots agree (animated
        # pages never do; their last shot is kept).
        self.js("window.getSelection().removeAllRanges();"
                "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true")
        previous = None
        for _ in range(8):
            time.sleep(0.3)
            self.host.value("screenshot", window=self.label, path=path)
            with open(path, "rb") as f:
                shot = f.read()
            if shot == previous:
                break
            previous = shot
        width, height, rows = h.read_png(path)
        colours = {rows[y][x] for y in range(0, height, 3) for x in range(0, width, 3)}
        case.assertGreater(len(colours), 20, f"{path} looks blank")
        return path, rows
