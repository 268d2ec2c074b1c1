// Runs inside the main page for results_view_bench.mjs: a stand-in for the
// shell's bridge that answers the page's start-up commands and the discovery
// with the fixture, then measures
//  - the time from the discovery answer to the results view and to its first
//    painted card grid (the page holds the results back 2 s on purpose),
//  - frames while the virtualised grid scrolls, and how many cards exist,
// and posts the figures to the harness.
(() => {
  const fixtureReady = fetch('/fixture.json').then((response) => response.json());
  const marks = {};
  let answered;

  const answers = {
    app_preferences_get_preferences: () => ({
      minimumConfidence: 100,
      unusedAccountThresholdDays: 356,
      rarelyUsedAccountMaxDifferentDays: 3,
      locale: 'en',
      advancedMode: false,
    }),
    app_window_set_background_color: () => null,
    vantory_clear_discovery_errors: () => null,
    vantory_discover: async () => {
      const discovery = await fixtureReady;
      marks.answer = performance.now();
      answered(marks.answer);
      return discovery;
    },
  };
  window.vantoryShell = {
    invoke: async (command, args) => {
      const answer = answers[command];
      return answer ? answer(args) : Promise.reject(`Command ${command} not found`);
    },
    channel: () => ({ id: 1, toJSON: () => ({ __channel: 1 }) }),
    listen: async () => async () => {},
  };

  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  function shadow(element, selector) {
    return element?.shadowRoot?.querySelector(selector) ?? null;
  }
  const page = () => document.querySelector('vantory-main');
  const layout = () => shadow(page(), 'ui-layout');
  const view = () => shadow(page(), 'app-view-discovery');
  const cardGrid = () => shadow(shadow(view(), 'app-view-discovery-grid'), 'app-card-grid');
  const cardCount = () => cardGrid()?.shadowRoot?.querySelectorAll('app-view-discovery-element-card').length ?? 0;

  function summary(intervals) {
    const sorted = [...intervals].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    const mean = sorted.reduce((sum, value) => sum + value, 0) / sorted.length;
    return {
      frames: sorted.length,
      meanMs: +mean.toFixed(2),
      p50Ms: +at(0.5).toFixed(2),
      p95Ms: +at(0.95).toFixed(2),
      maxMs: +sorted[sorted.length - 1].toFixed(2),
      over50Ms: sorted.filter((value) => value > 50).length,
    };
  }

  async function run() {
    while (!layout()) await sleep(10);
    const answer = new Promise((resolve) => (answered = resolve));
    layout().dispatchEvent(new CustomEvent('discover', { detail: { sources: [] }, bubbles: true, composed: true }));
    await answer;
    while (!view()) await frame();
    marks.view = performance.now();
    while (cardCount() === 0) await frame();
    await frame(); // the frame that shows the first cards
    marks.painted = performance.now();

    const scroller = layout();
    const distance = scroller.scrollHeight - scroller.clientHeight;
    // Scrolling at about 12,000 px/s for three seconds, one step per frame.
    const intervals = [];
    let maxCards = cardCount();
    let last = await frame();
    const start = last;
    while (last - start < 3000 && scroller.scrollTop < distance) {
      scroller.scrollTop += 200;
      const now = await frame();
      intervals.push(now - last);
      last = now;
      maxCards = Math.max(maxCards, cardCount());
    }
    // Jumps to the middle and the end: time to the next frame with cards.
    const jumps = [];
    for (const target of [distance / 2, distance]) {
      const before = performance.now();
      scroller.scrollTop = target;
      await frame();
      await frame();
      jumps.push(+(performance.now() - before).toFixed(2));
    }
    const elements = view().accountElements?.length;
    return {
      engine: navigator.userAgent,
      elements,
      answerToViewMs: +(marks.view - marks.answer).toFixed(1),
      viewToFirstPaintedGridMs: +(marks.painted - marks.view).toFixed(1),
      answerToFirstPaintedGridMs: +(marks.painted - marks.answer).toFixed(1),
      scrollHeightPx: scroller.scrollHeight,
      scroll: summary(intervals),
      jumpToNextFramesMs: jumps,
      cardsInDocumentAtMost: maxCards,
    };
  }

  window.addEventListener('DOMContentLoaded', () => {
    run().then(
      (figures) => fetch('/result', { method: 'POST', body: JSON.stringify(figures) }),
      (error) => fetch('/result', { method: 'POST', body: JSON.stringify({ error: String(error?.stack ?? error) }) }),
    );
  });
})();
