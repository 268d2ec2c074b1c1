#!/usr/bin/env python3
"""The main window's results view with a large discovery result, in the real
shell and WebKitGTK: the page test host serves the built pages on the app
scheme and answers the discovery with a generated result through the real
script bridge. Prints, per run and as medians:

  - the discovery call to its answer in the page (the answer's JSON crosses
    the bridge and is parsed),
  - the answer to the results view (held back 2 s on purpose) and to the
    first painted card grid,
  - frames of the still grid (what the display gives at all), frames while
    the virtualised grid scrolls, jumps to its middle and end,
    and how many cards the document held at most,
  - the interactions a person makes on the view, each from its input to the
    next painted frame: "Show N uncertain values" and hiding them again, a
    minimum confidence arriving from the preferences, a search (beyond its
    intended half-second wait) and clearing it, opening an account's details.

Asserts nothing. Build first (./test, or the targets vantory_page_host and
vantory_web_assets of build/release):

  bench/results_view_bench.py [--accounts 5000] [--unmatched 500] [--runs 3]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import page_driver as h  # noqa: E402
from results_view_script import RESULTS_VIEW  # noqa: E402

WIDTH, HEIGHT = 1400, 900

# Runs in the page: marks the discovery call and its answer at the bridge,
# starts a discovery as "Discover Accounts" does, then measures the results
# view. The figures end up in window.benchFigures.
MEASURE = RESULTS_VIEW + """
function summary(intervals) {
  const sorted = [...intervals].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return {frames: sorted.length, meanMs: round(sorted.reduce((sum, v) => sum + v, 0) / sorted.length),
          p50Ms: round(at(0.5)), p95Ms: round(at(0.95)), maxMs: round(sorted[sorted.length - 1]),
          over50Ms: sorted.filter((v) => v > 50).length};
}

// The interactions a person makes on the view, each timed from its input
// to the frame after the one that shows its outcome: the input is given
// once the page is at rest (no element with an update pending), and the
// outcome counts as shown once the view's state has it, the page is at rest
// again and the grid shows the top of the new list.
const topbar = () => shadow(view(), 'app-view-discovery-topbar');
const sidebar = () => shadow(view(), 'app-view-discovery-sidebar');
const toggle = () => shadow(view(), 'app-view-discovery-element-toggle-hidden-button');
const keyOf = (element) => `${element.type}-${element.index}`;
const shownKeys = () => [...(cardGrid()?.shadowRoot?.querySelectorAll('app-view-discovery-element-card') ?? [])]
  .map((card) => card.shadowRoot?.querySelector('app-selectable-card')?.dataset.element);

// Checked on every frame of an interaction, so it reads only the list's
// top: a set of a hundred thousand keys made each frame took longer than
// the page's own work.
const TOP = 1000;

function gridShowsTop() {
  const visible = view().filtered?.visible ?? [];
  if (topbar()?.count !== visible.length) return false;
  const keys = shownKeys();
  if (visible.length === 0) return keys.length === 0;
  const expected = new Set(visible.slice(0, TOP).map(keyOf));
  return keys.includes(keyOf(visible[0])) && keys.every((key) => expected.has(key));
}

async function atRest(done = () => true) {
  while (!done() || updatePending(document)) await frame();
}

// `act` gives the input and returns when it was given (its time may lie
// after the call: a timer of the page); `done` tells the outcome is shown.
async function timed(act, done) {
  await atRest(gridShowsTop);
  await frame();
  const input = await act();
  await atRest(done);
  await frame();  // the frame that paints it
  return round(performance.now() - input);
}

const preferences = (minimumConfidence) => ({minimumConfidence, unusedAccountThresholdDays: 356,
  rarelyUsedAccountMaxDifferentDays: 3, locale: 'en', advancedMode: false});
// As the shell delivers an event the application sends to every window.
const announce = (payload) => window.vantoryShell.__receive(
  JSON.stringify({kind: 'event', event: 'app://preferences/update', payload}));

// A keystroke in the search field; answers the time of the keystroke.
function type(term) {
  const input = shadow(shadow(topbar(), 'ui-input-search'), 'input');
  const at = performance.now();
  input.value = term;
  input.dispatchEvent(new InputEvent('input', {bubbles: true, composed: true}));
  return at;
}

async function measureInteractions(scroller) {
  scroller.scrollTop = 0;
  const out = {};
  const showing = (shown) => () => toggle()?.shown === shown && gridShowsTop();
  const clickToggle = () => {
    const at = performance.now();
    shadow(toggle(), '#toggle-hidden').click();
    return at;
  };
  // Without uncertain values (nothing hidden) there is no button to click.
  const hasToggle = () => !!shadow(toggle(), '#toggle-hidden');
  out.showUncertainMs = hasToggle() ? await timed(clickToggle, showing(true)) : null;
  out.hideUncertainMs = hasToggle() ? await timed(clickToggle, showing(false)) : null;

  // Another minimum confidence, then the page's own again.
  const minimum = (value) => () => view().preferences?.minimumConfidence === value && gridShowsTop();
  const other = MINIMUM === 100 ? 50 : 100;
  out.minimumConfidenceChangedMs = await timed(() => {
    const at = performance.now();
    announce(preferences(other));
    return at;
  }, minimum(other));
  out.minimumConfidenceBackMs = await timed(() => {
    const at = performance.now();
    announce(preferences(MINIMUM));
    return at;
  }, minimum(MINIMUM));

  // A search applies half a second after the last keystroke: that wait is
  // taken off, so what remains is the page's own time.
  const searched = (term) => () => view().searchTerm === term && gridShowsTop();
  out.searchMs = round(await timed(() => type('mail'), searched('mail')) - 500);
  out.searchClearedMs = round(await timed(() => type(''), searched('')) - 500);

  const details = (element) => () => shadow(sidebar(), 'app-view-discovery-element-details')?.element === element;
  const openCard = (position) => async () => {
    const card = cardGrid().shadowRoot.querySelectorAll('app-view-discovery-element-card')[position];
    const at = performance.now();
    card.click();
    return at;
  };
  const cardAt = (position) => cardGrid().shadowRoot.querySelectorAll('app-view-discovery-element-card')[position].element;
  out.openDetailsMs = await timed(openCard(0), details(cardAt(0)));
  out.otherDetailsMs = await timed(openCard(1), details(cardAt(1)));
  return out;
}

async function measure() {
  const marks = markDiscoveryCall();
  const source = {source_id: 1, data_source: {type: 'password_manager', config: {
    export_file: {type: 'keepass_xc', details: {path: '/nowhere/export.csv'}}, delete_afterwards: false}}};
  layout().dispatchEvent(new CustomEvent('discover', {detail: {sources: [source]}, bubbles: true, composed: true}));
  while (!view()) await frame();
  marks.view = performance.now();
  // The first cards, or the empty grid when the minimum confidence hides every element.
  while (!(view().filtered?.visible?.length === 0 || cardCount() > 0) || updatePending(document)) await frame();
  await frame();  // the frame that shows them
  marks.painted = performance.now();

  // Frames of the still grid for a second: what this display gives at all,
  // against which the scrolling frames are read.
  const still = [];
  let last = await frame();
  for (const begin = last; last - begin < 1000;) {
    const now = await frame();
    still.push(now - last);
    last = now;
  }

  // Scrolling at about 12,000 px/s for three seconds, one step per frame.
  const scroller = layout();
  const distance = scroller.scrollHeight - scroller.clientHeight;
  const intervals = [];
  let cards = cardCount();
  last = await frame();
  const start = last;
  while (last - start < 3000 && scroller.scrollTop < distance) {
    scroller.scrollTop += 200;
    const now = await frame();
    intervals.push(now - last);
    last = now;
    cards = Math.max(cards, cardCount());
  }
  // Jumps to the middle and to the end: the time to the second frame after.
  const jumps = [];
  for (const target of [distance / 2, distance]) {
    const before = performance.now();
    scroller.scrollTop = target;
    await frame();
    await frame();
    jumps.push(round(performance.now() - before));
    cards = Math.max(cards, cardCount());
  }
  const interactions = await measureInteractions(scroller);
  return {
    interactions,
    engine: navigator.userAgent,
    elements: (view().results?.elements ?? view().accountElements).length,  // the index, or the list before it
    callToAnswerMs: round(marks.answer - marks.call),
    answerToViewMs: round(marks.view - marks.answer),
    viewToPaintedMs: round(marks.painted - marks.view),
    answerToPaintedMs: round(marks.painted - marks.answer),
    scrollHeightPx: scroller.scrollHeight,
    still: summary(still),
    scroll: summary(intervals),
    jumpsMs: jumps,
    cardsAtMost: cards,
  };
}
window.benchFigures = undefined;
measure().then((figures) => (window.benchFigures = figures),
               (error) => (window.benchFigures = {error: String(error?.stack ?? error)}));
return true;
"""


INTERACTIONS = [
    ("showUncertainMs", '"Show N uncertain values"'),
    ("hideUncertainMs", '"Hide N uncertain values"'),
    ("minimumConfidenceChangedMs", "another minimum confidence from preferences"),
    ("minimumConfidenceBackMs", "the page's own minimum confidence again"),
    ("searchMs", 'search "mail" (after its 500 ms wait)'),
    ("searchClearedMs", "search cleared (after its 500 ms wait)"),
    ("openDetailsMs", "opening an account's details"),
    ("otherDetailsMs", "another account's details"),
]


def write_fixture(scratch, accounts, unmatched, answer=None, minimum=100):
    discovery = answer or os.path.join(scratch, "discovery.json")
    if not answer:
        subprocess.run(["node", os.path.join(ROOT, "bench", "gen_discovery_fixture.mjs"), "--accounts", str(accounts),
                        "--unmatched", str(unmatched), "--out", discovery], check=True)
    with open(discovery) as f:
        result = json.load(f)
    fixture = {
        "productName": "Vantory",
        "windows": [{"label": "main", "page": "screen/main.html", "title": "Vantory", "width": WIDTH,
                     "height": HEIGHT, "createAtStart": True}],
        "commands": {
            "app_preferences_get_preferences": {"resolve": {
                "minimumConfidence": minimum, "unusedAccountThresholdDays": 356, "rarelyUsedAccountMaxDifferentDays": 3,
                "locale": "en", "advancedMode": False}},
            "app_window_set_background_color": {},
            "vantory_clear_discovery_errors": {},
            "vantory_discover": {"resolve": result},
        },
    }
    path = os.path.join(scratch, "fixture.json")
    with open(path, "w") as f:
        json.dump(fixture, f)
    return path, os.path.getsize(discovery)


def run_once(host, minimum):
    host.eval("window.leaving = true; setTimeout(() => location.reload(), 0); return true")
    host.wait_for("return !window.leaving && !!document.querySelector('vantory-main')?.shadowRoot"
                  "?.querySelector('ui-layout app-view-bootstrap')", timeout=60)
    host.eval(MEASURE.replace("MINIMUM", str(minimum)))
    figures = host.wait_for("return window.benchFigures", timeout=1800)
    if "error" in figures:
        raise RuntimeError(figures["error"])
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--accounts", type=int, default=5000)
    parser.add_argument("--unmatched", type=int, default=500)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--minimum-confidence", type=int, default=100,
                        help="the preferences' minimum confidence (0 shows a history's services at once)")
    parser.add_argument("--answer", help="a discovery's answer (its JSON value, as the application wrote it) in place "
                        "of a generated one: the bench/whole-discovery folder of the build keeps none, write one with the command driver")
    parser.add_argument("--host", default=os.path.join(ROOT, "build", "release", "tests", "shell", "vantory_page_host"))
    parser.add_argument("--pages", default=os.path.join(ROOT, "build", "release", "app", "web", "pages"))
    args = parser.parse_args()
    for path in (args.host, os.path.join(args.pages, "screen", "main.html")):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: build first (./test)")

    with tempfile.TemporaryDirectory(prefix="vantory-results-bench-") as scratch:
        fixture, size = write_fixture(scratch, args.accounts, args.unmatched, args.answer, args.minimum_confidence)
        display = h.VirtualDisplay(size=f"{WIDTH}x{HEIGHT}x24")
        host = None
        try:
            host = h.PageHost(display.display, fixture, host=args.host, pages=args.pages)
            host.wait_for("return !!document.querySelector('vantory-main')?.shadowRoot?.firstElementChild",
                          timeout=60)
            runs = []
            for run in range(args.runs):
                started = time.monotonic()
                runs.append(run_once(host, args.minimum_confidence))
                f = runs[-1]
                print(f"run {run + 1}: answer in page {f['callToAnswerMs']} ms, answer -> painted grid "
                      f"{f['answerToPaintedMs']} ms, scroll p95 {f['scroll']['p95Ms']} ms "
                      f"({time.monotonic() - started:.1f} s)", file=sys.stderr)
        finally:
            if host:
                host.stop()
            display.stop()

    first = runs[0]
    median = lambda get: statistics.median(get(f) for f in runs)  # noqa: E731
    made = (f"the answer {os.path.basename(args.answer)}" if args.answer
            else f"{args.accounts} accounts, {args.unmatched} services without one")
    print(f"results view, {first['elements']} elements ({made}), answer {size / 1e6:.1f} MB, page test host ({first['engine']}), "
          f"window {WIDTH}x{HEIGHT}, median of {len(runs)} runs")
    print(f"  discovery call -> answer in the page:  {median(lambda f: f['callToAnswerMs'])} ms "
          f"(bridge transfer and JSON parse)")
    print(f"  answer -> results view:                {median(lambda f: f['answerToViewMs'])} ms "
          f"(held back 2000 ms on purpose)")
    print(f"  results view -> first painted grid:    {median(lambda f: f['viewToPaintedMs'])} ms")
    print(f"  answer -> first painted grid:          {median(lambda f: f['answerToPaintedMs'])} ms")
    print(f"  the still grid, per frame: mean {median(lambda f: f['still']['meanMs'])} ms, "
          f"p95 {median(lambda f: f['still']['p95Ms'])} ms")
    print(f"  scrolling the {first['scrollHeightPx']} px grid, per frame: mean "
          f"{median(lambda f: f['scroll']['meanMs'])} ms, p50 {median(lambda f: f['scroll']['p50Ms'])} ms, "
          f"p95 {median(lambda f: f['scroll']['p95Ms'])} ms, max {median(lambda f: f['scroll']['maxMs'])} ms, "
          f"{median(lambda f: f['scroll']['over50Ms'])} of {median(lambda f: f['scroll']['frames'])} frames over 50 ms")
    print(f"  jump to the middle / the end, two frames: {median(lambda f: f['jumpsMs'][0])} / "
          f"{median(lambda f: f['jumpsMs'][1])} ms")
    print(f"  cards in the document at most:         {max(f['cardsAtMost'] for f in runs)}")
    print("  interactions, input -> the frame after the one that shows the outcome (beyond an intended wait):")
    for key, label in INTERACTIONS:
        if any(f["interactions"][key] is None for f in runs):
            print(f"    {label:<46} (nothing to click: no value is uncertain)")
            continue
        print(f"    {label:<46} {median(lambda f: f['interactions'][key])} ms "
              f"(runs: {', '.join(str(f['interactions'][key]) for f in runs)})")


if __name__ == "__main__":
    main()
