#!/usr/bin/env python3
"""What a person waits for, from the core discovery to the cards on screen, for
a 100,000-row KeePassXC export and a Chromium history whose every visit has an
address of its own (600,000 visits; more with --visits). For each input, in
every run, one after the other under the same load:

  - core: the discovery alone (discovery_bench stages, in a fresh process):
    its time and the process's peak resident memory;
  - answer: the application's `vantory_discover` through the command driver
    (vantory_app_driver: the program's start-up and commands, a fake shell),
    a fresh driver per run: the time from the call to the end of its answer
    line, the answer's bytes, the driver's peak resident memory (VmHWM);
  - page: that very answer in the page test host (the real shell and
    WebKitGTK under an Xvfb of its own, a fresh host per run), which answers
    the page's `vantory_discover` with the driver's bytes through the real
    script bridge, with the application's preferences: the page's call to
    the answer parsed in the page; the answer to the results view in the
    document and to the frame that shows its first cards, each less the
    2 s the page holds the results back on purpose (the time from the
    answer minus 2000 ms: what remains is the page's own, a late timer
    included); and the peak resident memory (VmHWM) of the page's web
    process (WebKitWebProcess, sampled while the run lasts). A history
    alone finds services and no accounts: at the default minimum confidence
    the view shows no card, and its first results are its empty grid with
    "Show N uncertain values".

Prints a conditions line first, each run, then the medians (with the smallest
and largest figure) of every input in one table. Asserts nothing.
VANTORY_BENCH_CPUS=6-7 (or --cpus) pins this script and everything it starts
to those CPUs. The inputs are made once, with the current tree's generators,
and kept in --data, so that an older build tree (--build) is measured with
the same files. Build first (./test, or the targets discovery_bench,
gen_chromium_profile, vantory_app_driver, vantory_page_host and
vantory_web_assets of build/release):

  bench/whole_discovery_bench.py [--runs 3] [--build build/release] [--only export|history]
                                 [--rows 100000] [--visits 600000[,1000000]] [--cpus 4-7]
"""
import argparse
import json
import os
import re
import select
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_BUILD = os.path.join(ROOT, "build", "release")
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import page_driver as h  # noqa: E402
from results_view_script import RESULTS_VIEW  # noqa: E402

# A host that reads an answer of hundreds of megabytes at its start needs
# longer than a test's wait for its control connection.
h.WAIT = max(h.WAIT, 600)

WIDTH, HEIGHT = 1400, 900
# The page holds a discovery's results back this long after its answer
# (RESULTS_DELAY_MS of the main window's flow).
RESULTS_HOLD_MS = 2000
# The longest wait for any one answer or page figure.
TIMEOUT = 3600
ANSWER_PREFIX = b'{"kind":"answer","ok":true,"value":'

# Runs in the page: marks the discovery call and its answer at the bridge,
# starts a discovery as "Discover Accounts" does, then waits for the results
# view and its first painted cards. The figures end up in window.benchFigures.
MEASURE = RESULTS_VIEW + """
// The view's first results: its cards, or, when the minimum confidence
// hides every element (a history alone finds services, no accounts), the
// empty grid with its "Show N uncertain values".
function resultsShown() {
  const visible = view().filtered?.visible;
  return visible !== undefined && (visible.length === 0 || cardCount() > 0) && !updatePending(document);
}

async function measure(source) {
  const marks = markDiscoveryCall();
  layout().dispatchEvent(new CustomEvent('discover', {detail: {sources: [source]}, bubbles: true, composed: true}));
  while (!view()) await frame();
  marks.view = performance.now();
  while (!resultsShown()) await frame();
  await frame();  // the frame that shows them
  marks.painted = performance.now();
  return {
    engine: navigator.userAgent,
    elements: (view().results?.elements ?? view().accountElements).length,  // the index, or the list before it
    visible: view().filtered.visible.length,
    cards: cardCount(),
    callToAnswerMs: round(marks.answer - marks.call),
    answerToViewMs: round(marks.view - marks.answer),
    answerToPaintedMs: round(marks.painted - marks.answer),
  };
}
window.benchFigures = undefined;
measure(SOURCE).then((figures) => (window.benchFigures = figures),
                     (error) => (window.benchFigures = {error: String(error?.stack ?? error)}));
return true;
"""


def cpu_list(text):
    """The CPUs of a taskset list such as 4-7 or 0,2,6-7."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def conditions(cpus, build):
    load = open("/proc/loadavg").read().split()[:3]
    return (f"conditions: {os.cpu_count()} CPUs, pinned to {cpus or 'none'}, load average {' '.join(load)}, "
            f"{time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime())}, build {build}")


def status(pid, *fields):
    """Fields of /proc/<pid>/status in KiB (or as numbers); {} once it has ended."""
    values = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in fields:
                    values[key] = int(rest.split()[0])
    except (FileNotFoundError, ProcessLookupError):
        return {}
    return values


def descendants(pid):
    """The processes below `pid`, at any depth."""
    children = {}
    for child, _, parent in h.processes():
        children.setdefault(parent, []).append(child)
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def is_web_process(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            argv0 = f.read().split(b"\0")[0]
    except OSError:
        return False
    return os.path.basename(argv0) == b"WebKitWebProcess"


class WebProcessSampler(threading.Thread):
    """The largest peak resident memory (VmHWM) any web process of the host
    reached, read every tenth of a second while the run lasts, so that a
    process that ends early still counts."""

    def __init__(self, host_pid):
        super().__init__(daemon=True)
        self.host_pid = host_pid
        self.peak_kib = {}
        self.done = threading.Event()

    def run(self):
        pids, scanned = [], 0.0
        while True:
            if time.monotonic() - scanned > 1:
                pids = [p for p in descendants(self.host_pid) if is_web_process(p)]
                scanned = time.monotonic()
            for pid in pids:
                peak = status(pid, "VmHWM").get("VmHWM")
                if peak:
                    self.peak_kib[pid] = max(self.peak_kib.get(pid, 0), peak)
            if self.done.wait(0.1):
                return

    def stop(self):
        self.done.set()
        self.join()
        return max(self.peak_kib.values(), default=0) / 1024


class Lines:
    """Lines of a pipe as bytes, read in large chunks: only the newest chunk
    is searched for the line's end, and a line is joined once."""

    def __init__(self, stream):
        self.fd = stream.fileno()
        self.rest = b""

    def chunk(self):
        ready, _, _ = select.select([self.fd], [], [], TIMEOUT)
        chunk = os.read(self.fd, 1 << 20) if ready else b""
        if not chunk:
            raise RuntimeError("the driver ended or fell silent")
        return chunk

    def read(self, stream_prefix=None, out=None):
        """The next line, and None; or, for a line that starts with
        `stream_prefix`, the prefix and the number of bytes of the line's
        rest, which went to `out` as they arrived: this process never holds
        an answer, so that its size stays small (a program it starts inherits
        its peak memory in the peak the kernel reports for that program)."""
        chunks, size, end = [self.rest], len(self.rest), self.rest.find(b"\n")
        written = None
        while end < 0:
            if stream_prefix and written is None and size >= len(stream_prefix):
                head = b"".join(chunks)
                chunks = [head]
                if head.startswith(stream_prefix):
                    out.write(head[len(stream_prefix):])
                    written, chunks = len(head) - len(stream_prefix), []
                else:
                    stream_prefix = None
            chunk = self.chunk()
            end = chunk.find(b"\n")
            if written is None:
                chunks.append(chunk)
                size += len(chunk)
            else:
                part = chunk if end < 0 else chunk[:end]
                out.write(part)
                written += len(part)
                chunks = [chunk]
        last = chunks.pop()
        self.rest = last[end + 1:]
        if written is not None:
            return stream_prefix, written
        line = b"".join(chunks) + last[:end]
        if stream_prefix and line.startswith(stream_prefix):
            out.write(line[len(stream_prefix):])
            return stream_prefix, len(line) - len(stream_prefix)
        return line, None


class Input:
    def __init__(self, key, title, kind, path, home, source):
        self.key, self.title, self.kind, self.path, self.home, self.source = key, title, kind, path, home, source


def export_input(data, rows):
    path = os.path.join(data, f"keepassxc-export-{rows}.csv")
    if not os.path.exists(path):
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_keepassxc_export.py"), "--rows", str(rows),
                        "--out", path + ".part"], check=True)
        os.rename(path + ".part", path)
    source = {"source_id": 1, "data_source": {"type": "password_manager", "config": {
        "export_file": {"type": "keepass_xc", "details": {"path": path}}, "delete_afterwards": False}}}
    return Input("export", f"{rows:,}-row KeePassXC export", "export", path, None, source)


def history_input(data, visits, generator):
    home = os.path.join(data, f"chromium-home-distinct-{visits}")
    if not os.path.exists(os.path.join(home, ".config", "chromium", "Default", "History")):
        subprocess.run([generator, home, "--visits", str(visits), "--distinct", "--hosts",
                        os.path.join(ROOT, "bench", "data", "registry_hosts.txt")], check=True)
    return Input(f"history-{visits}", f"{visits:,}-visit Chromium history, every address distinct", "history",
                 home, home, None)


def driver_environment(home, scratch):
    env = {"HOME": home, "XDG_DATA_HOME": os.path.join(scratch, "data"),
           "XDG_CONFIG_HOME": os.path.join(scratch, "config"), "TMPDIR": scratch,
           "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    env.update({k: v for k, v in os.environ.items() if k.startswith(("MALLOC_", "GLIBC_")) or k == "VANTORY_LOG"})
    return env


def core_discovery(build, item):
    """discovery_bench's one run in its own process: (seconds, peak MiB, what it found)."""
    out = subprocess.run([os.path.join(build, "bench", "discovery_bench"), "stages", item.kind, item.path],
                         check=True, capture_output=True, text=True).stdout
    found = re.search(r"discovery: ([0-9.]+) s \(([^)]*)\)", out)
    peak = re.search(r"peak memory: ([0-9.]+) MiB", out)
    if not found or not peak:
        raise RuntimeError(f"discovery_bench printed no figures:\n{out}")
    return float(found.group(1)), float(peak.group(1)), found.group(2)


class Driver:
    """vantory_app_driver: one JSON line in, its lines out."""

    def __init__(self, program, env, scratch):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=open(os.path.join(scratch, "driver.stderr"), "wb"), env=env)
        self.lines = Lines(self.process.stdout)
        while json.loads(self.lines.read()[0]).get("kind") != "ready":
            pass

    def send(self, command, args):
        self.process.stdin.write((json.dumps({"window": "main", "command": command, "args": args}) + "\n").encode())
        self.process.stdin.flush()

    def answer(self, stream_to=None):
        """The call's last line; with `stream_to`, a successful answer's
        value and the line's closing brace go there, and the answer is the
        line's start and their bytes."""
        while True:
            line, written = self.lines.read(ANSWER_PREFIX if stream_to else None, stream_to)
            if line.startswith((b'{"kind":"answer"', b'{"kind":"unanswered"', b'{"kind":"error"')):
                return line, written

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=120)


def fixture_head(preferences):
    """The page host's fixture up to the answer of the page's discovery: the
    main window and the application's preferences."""
    head = {"productName": "Vantory",
            "windows": [{"label": "main", "page": "screen/main.html", "title": "Vantory", "width": WIDTH,
                         "height": HEIGHT, "createAtStart": True}],
            "commands": {"app_preferences_get_preferences": {"resolve": preferences},
                         "app_window_set_background_color": {}, "vantory_clear_discovery_errors": {}}}
    # Left open after the commands: the discovery's answers follow. The
    # first is handed over once, not copied; a second call would wait.
    return json.dumps(head)[:-2].encode() + b', "vantory_discover": [{"resolve": '


def driver_answer(build, item, scratch, fixture):
    """The application's answer for the input, its bytes as they are written
    into the page host's fixture: (seconds, answer bytes, peak MiB, the
    source the page is to send)."""
    env = driver_environment(item.home or scratch, scratch)
    driver = Driver(os.path.join(build, "tests", "tools", "vantory_app_driver"), env, scratch)
    try:
        driver.send("app_preferences_get_preferences", {})
        preferences = json.loads(driver.answer()[0])["value"]
        source = item.source
        if source is None:  # as the page asks first: the profiles of the browser
            driver.send("vantory_browser_history_get_profiles", {"browser": {"type": "chromium"}})
            line = driver.answer()[0]
            profiles = json.loads(line)
            if not profiles.get("ok") or len(profiles["value"]) != 1:
                raise RuntimeError(f"the profile was not found: {line[:300]!r}")
            source = {"source_id": 1, "data_source": {"type": "browser_history", "config": {
                "browser_profiles": profiles["value"]}}}
        with open(fixture, "wb") as out:
            out.write(fixture_head(preferences))
            started = time.monotonic()
            driver.send("vantory_discover", {"bootstrappedDataSources": [source], "onProgress": {"__channel": 1}})
            line, written = driver.answer(stream_to=out)
            seconds = time.monotonic() - started
            if written is None:
                raise RuntimeError(f"the discovery failed: {line[:300]!r}")
            # The answer line's closing brace closes the answer's reaction.
            out.write(b', {"pending": true}]}}')
        peak = status(driver.process.pid, "VmHWM")["VmHWM"] / 1024
        driver.stop()
    except BaseException:
        driver.process.kill()
        raise
    return seconds, written - 1, peak, source, preferences


def page_figures(args, display, fixture, source):
    """The answer in the page: the figures of MEASURE and the web process's peak MiB."""
    host = h.PageHost(display.display, fixture, host=os.path.join(args.build, "tests", "shell", "vantory_page_host"),
                      pages=os.path.join(args.build, "app", "web", "pages"), name="whole-discovery-bench")
    sampler = None
    try:
        # The page may be busy for minutes: a control request waits as long.
        host.sock.settimeout(TIMEOUT)
        host.wait_for("return !!document.querySelector('vantory-main')?.shadowRoot"
                      "?.querySelector('ui-layout app-view-bootstrap')", timeout=600)
        sampler = WebProcessSampler(host.process.pid)
        sampler.start()
        host.eval(MEASURE.replace("SOURCE", json.dumps(source)))
        figures = host.wait_for("return window.benchFigures", timeout=TIMEOUT)
        if "error" in figures:
            raise RuntimeError(figures["error"])
    finally:
        web_peak = sampler.stop() if sampler else 0
        host.stop()
    figures["webPeakMiB"] = web_peak
    figures["viewNetMs"] = round(figures["answerToViewMs"] - RESULTS_HOLD_MS, 1)
    figures["paintedNetMs"] = round(figures["answerToPaintedMs"] - RESULTS_HOLD_MS, 1)
    return figures


def spread(values, form):
    """The median, and the smallest and largest value when they differ."""
    low, high = min(values), max(values)
    text = form(statistics.median(values))
    return text if form(low) == form(high) else f"{text} ({form(low)}–{form(high)})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default=DEFAULT_BUILD, help="the build tree measured (default build/release)")
    parser.add_argument("--only", choices=["export", "history"])
    parser.add_argument("--rows", type=int, default=100_000, help="rows of the export")
    parser.add_argument("--visits", default="600000",
                        help="visits of each history, comma-separated (600000,1000000 adds the 1M-visit one)")
    parser.add_argument("--cpus", default=os.environ.get("VANTORY_BENCH_CPUS"),
                        help="a taskset list the runs are pinned to (default: VANTORY_BENCH_CPUS)")
    parser.add_argument("--data", default=os.path.join(DEFAULT_BUILD, "bench", "whole-discovery"),
                        help="where the inputs are made once and kept")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    generator = os.path.join(DEFAULT_BUILD, "bench", "gen_chromium_profile")
    needed = [os.path.join(args.build, p) for p in ("bench/discovery_bench", "tests/tools/vantory_app_driver",
                                                      "tests/shell/vantory_page_host", "app/web/pages/screen/main.html")]
    for path in needed + ([generator] if args.only != "export" else []):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: build first (./test)")
    if args.cpus:
        os.sched_setaffinity(0, cpu_list(args.cpus))  # everything started from here inherits it

    os.makedirs(args.data, exist_ok=True)
    inputs = []
    if args.only != "history":
        inputs.append(export_input(args.data, args.rows))
    if args.only != "export":
        inputs += [history_input(args.data, int(v), generator) for v in args.visits.split(",")]

    print(conditions(args.cpus, args.build), flush=True)
    results = {item.key: [] for item in inputs}
    found, shown = {}, {}
    display = h.VirtualDisplay(size=f"{WIDTH}x{HEIGHT}x24")
    try:
        for run in range(args.runs):
            for item in inputs:
                with tempfile.TemporaryDirectory(prefix="vantory-whole-bench-") as scratch:
                    core_s, core_mib, found[item.key] = core_discovery(args.build, item)
                    fixture = os.path.join(scratch, "fixture.json")
                    answer_s, answer_bytes, driver_mib, source, preferences = driver_answer(
                        args.build, item, scratch, fixture)
                    page = page_figures(args, display, fixture, source)
                r = {"core_s": core_s, "core_mib": core_mib, "answer_s": answer_s, "answer_mb": answer_bytes / 1e6,
                     "driver_mib": driver_mib, "call_s": page["callToAnswerMs"] / 1000,
                     "view_net_s": page["viewNetMs"] / 1000, "painted_s": page["paintedNetMs"] / 1000,
                     "web_mib": page["webPeakMiB"]}
                results[item.key].append(r)
                shown[item.key] = (page, preferences["minimumConfidence"])
                print(f"run {run + 1}, {item.title}: core {core_s:.2f} s, {core_mib:.0f} MiB; answer "
                      f"{answer_s:.2f} s, {r['answer_mb']:.1f} MB, driver {driver_mib:.0f} MiB; page: call -> "
                      f"answer {r['call_s']:.2f} s, answer -> view {r['view_net_s']:.2f} s beyond the hold, "
                      f"answer -> first results painted {r['painted_s']:.2f} s beyond the hold ({page['cards']} cards), web "
                      f"process {r['web_mib']:.0f} MiB; load {open('/proc/loadavg').read().split()[0]}", flush=True)
    finally:
        display.stop()

    print(f"\nmedians of {args.runs} run(s), smallest–largest in brackets; {conditions(args.cpus, args.build)}")
    for item in inputs:
        page, minimum = shown[item.key]
        print(f"  {item.title}: the core found {found[item.key]}; the page: {page['elements']} elements, "
              f"{page['visible']} at the minimum confidence {minimum}, {page['cards']} cards in the first "
              "results" + (" (the empty grid with its uncertain values to show)" if page["cards"] == 0 else ""))
    print(f"  page: {shown[inputs[0].key][0]['engine']}, window {WIDTH}x{HEIGHT}; 'view' and 'results': from the "
          "answer in the page to the results view in the document, and to the frame that shows its first cards "
          f"(or its empty grid), each less the page's intended {RESULTS_HOLD_MS} ms hold")
    print()
    print("| input | core discovery (discovery_bench) | the application's `vantory_discover` answer (driver) "
          "| answer in the page (script bridge, page host) |")
    print("|---|---|---|---|")
    for item in inputs:
        rs = results[item.key]
        get = lambda key: [r[key] for r in rs]  # noqa: E731
        seconds = lambda v: f"{v:.2f} s"  # noqa: E731
        mib = lambda v: f"{v:,.0f} MiB"  # noqa: E731
        print(f"| {item.title} | {spread(get('core_s'), seconds)}, {spread(get('core_mib'), mib)} "
              f"| {spread(get('answer_s'), seconds)}, {spread(get('driver_mib'), mib)}, a "
              f"{spread(get('answer_mb'), lambda v: f'{v:.1f}')} MB answer "
              f"| call -> answer {spread(get('call_s'), seconds)}; view {spread(get('view_net_s'), seconds)} "
              f"beyond the hold; results {spread(get('painted_s'), seconds)} beyond the hold; "
              f"web process {spread(get('web_mib'), mib)} |")


if __name__ == "__main__":
    main()
