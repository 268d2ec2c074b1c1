import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import type {
  BootstrappedDataSource,
  DataSource,
  Discovery,
  ExportFile,
  Profile,
  ProgressEvent,
} from '../src/bridge/commands.js';
import type { DragDropEvent } from '../src/bridge/shell.js';
import { cardGridLayout, rowCount, rowIndices } from '../src/app/card-grid-layout.js';
import { CommandError, type PageError } from '../src/errors/page-error.js';
import { parseBoxShadow, shadowBorderImage, shadowImageLayout, type ShadowLayer } from '../src/ui/shadow-image.js';
import { DragTracker, type DropZoneEvent } from '../src/views/bootstrap/forms/drag-tracker.js';
import {
  bootstrapAll,
  browserDataSources,
  browserProfilesOf,
  browsersToOffer,
  deepEqual,
  emailConfigOf,
  emailFieldErrors,
  fileBaseName,
  isBrowserConfigValid,
  isEmailConfigValid,
  isPasswordManagerConfigValid,
  listBrowserProfiles,
  mergeExportFiles,
  needsTlsWarning,
  parsePort,
  passwordManagerConfigOf,
  passwordManagerDataSources,
  sameBrowsers,
  withProfileSelected,
} from '../src/views/bootstrap/forms/form-model.js';
import { highlightArrowPath } from '../src/views/bootstrap/highlight-arrow-path.js';
import {
  BootstrapHandler,
  mergeSources,
  removeSource,
  selectionKind,
  toggledSelection,
  type SidebarSelection,
} from '../src/views/bootstrap/source-list.js';
import { FAILURE_DELAY_MS, MainFlow, RESULTS_DELAY_MS, type FailureHandler, type MainState } from '../src/views/main/main-flow.js';

const profile = (browser: Profile['browser'], id: string, name: string | null = null): Profile => ({
  browser,
  profile: { name, id, is_default: id === 'Default' },
});

const keepass = (path: string): ExportFile => ({ type: 'keepass_xc', details: { path } });

const email = (host: string): DataSource => ({ ...{ type: 'email_inbox' as const }, config: { ...emailConfigOf(), imap_config: { ...emailConfigOf().imap_config, host } } });

const saved = (source_id: number, data_source: DataSource): BootstrappedDataSource => ({ source_id, data_source });

test('the card grid fits as many columns as the width holds, one more for half a card left, never none', () => {
  const cases: Array<[number, number, number, 'area' | 'aspect-ratio', { columns: number; cardWidth: number; cardHeight: number }]> = [
    [1000, 400, 130, 'area', { columns: 2, cardWidth: 496, cardHeight: 105 }],
    [1300, 400, 130, 'area', { columns: 3, cardWidth: 428, cardHeight: 121 }],
    [1120, 400, 130, 'area', { columns: 3, cardWidth: 368, cardHeight: 141 }], // 312 px left: another column
    [400, 400, 130, 'area', { columns: 1, cardWidth: 400, cardHeight: 130 }],
    [300, 450, 115, 'aspect-ratio', { columns: 1, cardWidth: 300, cardHeight: 77 }],
    [1400, 450, 115, 'aspect-ratio', { columns: 3, cardWidth: 461, cardHeight: 118 }],
  ];
  for (const [width, itemWidth, itemHeight, preserve, layout] of cases) {
    assert.deepEqual(cardGridLayout(width, itemWidth, itemHeight, 8, preserve), layout, `${width}px of ${itemWidth}`);
  }
  const rows = (count: number, columns: number) =>
    Array.from({ length: rowCount(count, columns) }, (_, row) => rowIndices(row, columns, count));
  assert.deepEqual(rows(5, 2), [[0, 1], [2, 3], [4]]);
  assert.deepEqual(rows(6, 3), [[0, 1, 2], [3, 4, 5]]);
  assert.deepEqual(rows(0, 3), []);
});

test('a computed box shadow is read as its layers; none, an inset shadow or another colour form is not', () => {
  const cases: Array<[string, ShadowLayer[] | undefined]> = [
    [
      'rgba(130, 145, 181, 0.016) 0px 1.392px 2.784px 0px, rgba(130, 145, 181, 0.15) 0px 0px 0px 1px',
      [
        { x: 0, y: 1.392, blur: 2.784, spread: 0, color: { r: 130, g: 145, b: 181, a: 0.016 } },
        { x: 0, y: 0, blur: 0, spread: 1, color: { r: 130, g: 145, b: 181, a: 0.15 } },
      ],
    ],
    ['rgb(0, 0, 0) -2px 3px', [{ x: -2, y: 3, blur: 0, spread: 0, color: { r: 0, g: 0, b: 0, a: 1 } }]],
    ['rgb(1 2 3 / 50%) 0px 4px 8px', [{ x: 0, y: 4, blur: 8, spread: 0, color: { r: 1, g: 2, b: 3, a: 0.5 } }]],
    ['none', undefined],
    ['', undefined],
    ['rgba(0, 0, 0, 0.5) 0px 1px 2px 0px inset', undefined],
    ['color(display-p3 1 0 0) 0px 1px 2px', undefined],
    ['rgb(0, 0, 0) 0px 1em 2px', undefined],
  ];
  for (const [value, layers] of cases) assert.deepEqual(parseBoxShadow(value), layers, value);
});

test('the picture of a card shadow reaches as far as its blur and offset; only its middle column is stretched', () => {
  const color = { r: 0, g: 0, b: 0, a: 0.1 };
  const layers: ShadowLayer[] = [
    { x: 0, y: 4, blur: 8, spread: 0, color }, // three sigmas: 12 px
    { x: 0, y: 0, blur: 0, spread: 1, color },
  ];
  const even = shadowImageLayout(layers, 100, 8);
  assert.deepEqual(even, {
    width: 65, // the corners' 12 + 20 on either side, one middle column
    height: 124,
    card: { x: 12, y: 8, width: 41, height: 100 },
    outset: { top: 8, right: 12, bottom: 16, left: 12 },
    slice: { top: 58, right: 32, bottom: 66, left: 32 },
    minimumWidth: 41,
  });
  assert.equal(
    shadowBorderImage('blob:shadow', even),
    'url("blob:shadow") 58 32 66 32 / 58px 32px 66px 32px / 8px 12px 16px 12px stretch',
  );
  const cases: Array<[ShadowLayer[], number, number]> = [
    [layers, 101, 8],
    [[{ x: -5, y: -3, blur: 20, spread: 2, color }], 77, 0],
    [[{ x: 0, y: 48, blur: 96, spread: 0, color }], 118, 8],
  ];
  for (const [shadow, height, radius] of cases) {
    const { width, height: pictureHeight, card, slice, outset } = shadowImageLayout(shadow, height, radius);
    assert.equal(slice.top + slice.bottom, pictureHeight, 'no middle row');
    assert.equal(slice.left + slice.right, width - 1, 'one middle column');
    assert.deepEqual([card.x, card.y, card.height], [outset.left, outset.top, height]);
    assert.equal(width, outset.left + card.width + outset.right);
  }
});

test('new sources are numbered 1, 2, 3 in saving order; an edited one keeps its id; no id is given twice', async () => {
  const asked: number[] = [];
  let fail = false;
  const handler = new BootstrapHandler(async (sourceId, dataSource) => {
    asked.push(sourceId);
    if (fail) throw new CommandError('data_source_bootstrap', { type: 'data_source_email_inbox' });
    return saved(sourceId, dataSource);
  });
  await handler.call(email('a'));
  await handler.call(email('b'));
  await handler.call(email('a2'), 1);
  fail = true;
  await assert.rejects(handler.call(email('c')), CommandError);
  fail = false;
  await handler.call(email('d'));
  assert.deepEqual(asked, [1, 2, 1, 3, 4]);
});

test('saved sources replace their card in place or are added; deleting follows or clears the selection', () => {
  const a = saved(1, email('a'));
  const b = saved(2, email('b'));
  const c = saved(3, email('c'));
  assert.deepEqual(mergeSources([a, b], [saved(1, email('a2')), c]), [saved(1, email('a2')), b, c]);

  const cases: Array<[SidebarSelection, number, SidebarSelection]> = [
    [{ existing: 1 }, 2, undefined], // the selected source goes
    [{ existing: 2 }, 1, { existing: 1 }], // another goes: the selection follows its source
    [{ create: 'email_inbox' }, 2, { create: 'email_inbox' }],
    [undefined, 1, undefined],
  ];
  for (const [selection, id, after] of cases) {
    const result = removeSource([a, b, c], selection, id);
    assert.deepEqual(result.selection, after, JSON.stringify(selection));
    assert.equal(result.sources.length, 2);
  }
});

test('choosing what is already chosen closes the sidebar form', () => {
  const sources = [saved(1, email('a')), saved(2, { type: 'browser_history', config: { browser_profiles: [] } })];
  const cases: Array<[SidebarSelection, SidebarSelection, SidebarSelection]> = [
    [undefined, { create: 'email_inbox' }, { create: 'email_inbox' }],
    [{ create: 'email_inbox' }, { create: 'email_inbox' }, undefined],
    [{ create: 'email_inbox' }, { create: 'password_manager' }, { create: 'password_manager' }],
    [{ existing: 1 }, { existing: 1 }, undefined],
    [{ existing: 1 }, { existing: 0 }, { existing: 0 }],
    [{ existing: 0 }, { create: 'email_inbox' }, { create: 'email_inbox' }],
  ];
  for (const [current, requested, next] of cases) assert.deepEqual(toggledSelection(current, requested), next);
  assert.equal(selectionKind({ existing: 1 }, sources), 'browser_history');
  assert.equal(selectionKind({ create: 'password_manager' }, sources), 'password_manager');
  assert.equal(selectionKind(undefined, sources), undefined);
});

test('a save checks its sources one after the other and adds none when one fails', async () => {
  const files = new Map([
    ['/a.csv', keepass('/a.csv')],
    ['/b.csv', null],
    ['/c.csv', keepass('/c.csv')],
    ['/d.csv', keepass('/d.csv')],
  ]);
  const sources = passwordManagerDataSources({ exportFiles: files, deleteAfterwards: false });
  assert.deepEqual(
    sources.map((source) => source.type === 'password_manager' && source.config.export_file.details.path),
    ['/a.csv', '/c.csv', '/d.csv'],
    'unrecognised files are skipped',
  );

  const calls: Array<[string, number | undefined]> = [];
  const handler = {
    call: async (source: DataSource, existing?: number) => {
      const path = source.type === 'password_manager' ? source.config.export_file.details.path : '';
      calls.push([path, existing]);
      if (path === '/c.csv') throw new CommandError('data_source_bootstrap', { type: 'data_source_password_manager' });
      return saved(calls.length, source);
    },
  };
  await assert.rejects(bootstrapAll(sources, 7, handler), CommandError);
  assert.deepEqual(calls, [
    ['/a.csv', 7],
    ['/c.csv', undefined],
  ]);
  calls.length = 0;
  assert.deepEqual(
    (await bootstrapAll([sources[0], sources[2]], undefined, handler)).map((source) => source.source_id),
    [1, 2],
  );
});

test('the e-mail form requires server, user name and password, and a port from 1 to 65535', () => {
  const fresh = emailConfigOf();
  assert.deepEqual(fresh.imap_config, { host: '', port: 993, username: '', password: '', tls_mode: 'tls_implicit' });
  assert.equal(fresh.include_trash, false);
  assert.equal(fresh.use_llm, false);
  const config = (changes: Partial<typeof fresh.imap_config>) => ({ ...fresh, imap_config: { ...fresh.imap_config, ...changes } });
  const cases: Array<[Partial<typeof fresh.imap_config>, object]> = [
    [{ host: 'imap.example.org' }, { username: 'required', password: 'required' }],
    [{ host: ' ', username: 'me', password: ' \t' }, { host: 'required', password: 'required' }],
    [{ host: 'h', username: 'u', password: 'p', port: 0 }, { port: 'not_positive' }],
    [{ host: 'h', username: 'u', password: 'p', port: -5 }, { port: 'not_positive' }],
    [{ host: 'h', username: 'u', password: 'p', port: 65536 }, { port: 'too_large' }],
    [{ host: 'h', username: 'u', password: 'p', port: parsePort('99a') }, { port: 'not_a_port' }],
    [{ host: 'h', username: 'u', password: 'p', port: parsePort(' ') }, { port: 'not_a_port' }],
    [{ host: 'h', username: 'u', password: 'p', port: 1.5 }, { port: 'not_a_port' }],
    [{ host: 'h', username: 'u', password: 'p', port: parsePort(' 143 ') }, {}],
  ];
  for (const [changes, errors] of cases) {
    assert.deepEqual(emailFieldErrors(config(changes)), errors, JSON.stringify(changes));
    assert.equal(isEmailConfigValid(config(changes)), Object.keys(errors).length === 0);
  }
  // Port 993 without TLS is only a warning.
  const plain = config({ host: 'h', username: 'u', password: 'p', tls_mode: 'plain' });
  assert.equal(needsTlsWarning(plain), true);
  assert.equal(isEmailConfigValid(plain), true);
  assert.equal(needsTlsWarning(config({ port: 143, tls_mode: 'plain' })), false);
});

test('editing an e-mail source starts from a copy of it, password included; undoing a change leaves the form untouched', () => {
  const stored: DataSource = {
    type: 'email_inbox',
    config: {
      imap_config: { host: 'h', port: 143, username: 'u', password: 'secret', tls_mode: 'plain' },
      include_trash: true,
      use_llm: true,
    },
  };
  const initial = emailConfigOf(stored);
  assert.deepEqual(initial, stored.config);
  assert.notEqual(initial.imap_config, stored.config.imap_config);
  const changed = { ...initial, imap_config: { ...initial.imap_config, port: 993 } };
  assert.equal(deepEqual(changed, initial), false);
  assert.equal(deepEqual({ ...changed, imap_config: { ...changed.imap_config, port: 143 } }, initial), true);
  assert.equal(deepEqual({ port: NaN }, { port: NaN }), true);
  assert.equal(deepEqual(new Map([['a', 1], ['b', 2]]), new Map([['b', 2], ['a', 1]])), false, 'maps keep their order');
  assert.equal(deepEqual([1, 2], { 0: 1, 1: 2 }), false);
});

test('browser profiles are chosen per browser; one source per browser that has any', () => {
  let profiles = browserProfilesOf();
  profiles = withProfileSelected(profiles, profile('firefox', 'x1'), true);
  profiles = withProfileSelected(profiles, profile('chrome', 'Default'), true);
  profiles = withProfileSelected(profiles, profile('chrome', 'Profile 1', 'Work'), true);
  assert.deepEqual([...profiles.keys()], ['firefox', 'chrome']);
  assert.deepEqual(
    browserDataSources(profiles).map((source) => source.type === 'browser_history' && source.config.browser_profiles.map((p) => p.profile.id)),
    [['x1'], ['Default', 'Profile 1']],
  );
  profiles = withProfileSelected(profiles, profile('firefox', 'x1'), false);
  assert.deepEqual([...profiles.keys()], ['chrome'], 'a browser without profiles is dropped');
  profiles = withProfileSelected(withProfileSelected(profiles, profile('chrome', 'Default'), false), profile('chrome', 'Profile 1'), false);
  assert.equal(isBrowserConfigValid(profiles), false);

  const stored: DataSource = { type: 'browser_history', config: { browser_profiles: [profile('chrome', 'Default')] } };
  assert.deepEqual(browsersToOffer(), ['safari', 'chrome', 'chromium', 'edge', 'firefox']);
  assert.deepEqual(browsersToOffer(stored), ['chrome']);
  assert.deepEqual([...browserProfilesOf(stored).keys()], ['chrome']);
  assert.equal(sameBrowsers(['chrome', 'edge'], ['edge', 'chrome']), true);
  assert.equal(sameBrowsers(['chrome'], ['chrome', 'edge']), false);
});

test('profiles are listed for installed browsers only, Safari never asked; an overtaken listing stops', async () => {
  const asked: string[] = [];
  const listing = {
    isInstalled: async (browser: string) => {
      asked.push(`installed ${browser}`);
      return browser !== 'edge';
    },
    getProfiles: async (browser: Profile['browser']) => {
      asked.push(`profiles ${browser}`);
      return [profile(browser, 'Default')];
    },
  };
  const listed = await listBrowserProfiles(browsersToOffer(), listing, () => true);
  assert.deepEqual([...(listed?.keys() ?? [])], ['chrome', 'chromium', 'firefox']);
  assert.deepEqual(asked, [
    'installed chrome',
    'profiles chrome',
    'installed chromium',
    'profiles chromium',
    'installed edge',
    'installed firefox',
    'profiles firefox',
  ]);

  asked.length = 0;
  let current = true;
  const overtaken = listBrowserProfiles(['chrome', 'firefox'], {
    ...listing,
    getProfiles: async (browser) => {
      current = false; // a newer listing starts meanwhile
      return listing.getProfiles(browser);
    },
  }, () => current);
  assert.equal(await overtaken, undefined);
  assert.deepEqual(asked, ['installed chrome', 'profiles chrome']);
});

test('chosen export files are added after the others for a new source and replace the file when editing', () => {
  const current = new Map<string, ExportFile | null>([
    ['/a.csv', keepass('/a.csv')],
    ['/b.csv', null],
  ]);
  const chosen: Array<[string, ExportFile | null]> = [
    ['/c.csv', keepass('/c.csv')],
    ['/b.csv', keepass('/b.csv')],
  ];
  assert.deepEqual([...mergeExportFiles(current, chosen, false)], [
    ['/a.csv', keepass('/a.csv')],
    ['/b.csv', keepass('/b.csv')],
    ['/c.csv', keepass('/c.csv')],
  ]);
  assert.deepEqual([...mergeExportFiles(current, chosen, true)], chosen);
  // A cancelled chooser answers nothing: editing, the list empties.
  assert.equal(mergeExportFiles(current, [], true).size, 0);
  assert.equal(mergeExportFiles(current, [], false).size, 2);

  assert.equal(isPasswordManagerConfigValid({ exportFiles: new Map([['/x.txt', null]]), deleteAfterwards: true }), false);
  const stored: DataSource = { type: 'password_manager', config: { export_file: keepass('/e.csv'), delete_afterwards: false } };
  assert.deepEqual(passwordManagerConfigOf(stored), { exportFiles: new Map([['/e.csv', keepass('/e.csv')]]), deleteAfterwards: false });
  assert.deepEqual(passwordManagerConfigOf(), { exportFiles: new Map(), deleteAfterwards: true });

  const names: Array<[string, string]> = [
    ['/home/me/export.csv', 'export.csv'],
    ['C:\\Users\\me\\pw.csv', 'pw.csv'],
    ['export.csv', 'export.csv'],
    ['/home/me/', '/home/me/'],
  ];
  for (const [path, name] of names) assert.equal(fileBaseName(path), name);
});

test('a drop zone reports a drag only while the pointer is over it', () => {
  const reported: DropZoneEvent[] = [];
  const tracker = new DragTracker(({ x }) => x >= 100 && x < 200, (event) => reported.push(event));
  const events: DragDropEvent[] = [
    { type: 'enter', paths: ['/a.csv', '/b.csv'], position: { x: 10, y: 0 } },
    { type: 'over', position: { x: 50, y: 0 } }, // outside: nothing
    { type: 'over', position: { x: 150, y: 0 } }, // inside: enter with the remembered paths
    { type: 'over', position: { x: 160, y: 0 } }, // still inside: nothing more
    { type: 'over', position: { x: 250, y: 0 } }, // out again: leave
    { type: 'drop', paths: ['/a.csv'], position: { x: 250, y: 0 } }, // dropped elsewhere: nothing
    { type: 'enter', paths: ['/c.csv'], position: { x: 0, y: 0 } },
    { type: 'over', position: { x: 120, y: 0 } },
    { type: 'drop', paths: ['/c.csv'], position: { x: 120, y: 0 } },
    { type: 'enter', paths: ['/d.csv'], position: { x: 0, y: 0 } },
    { type: 'over', position: { x: 120, y: 0 } },
    { type: 'leave' },
  ];
  for (const event of events) tracker.handle(event);
  assert.deepEqual(reported, [
    { type: 'enter', paths: ['/a.csv', '/b.csv'] },
    { type: 'leave' },
    { type: 'enter', paths: ['/c.csv'] },
    { type: 'drop', paths: ['/c.csv'] },
    { type: 'enter', paths: ['/d.csv'] },
    { type: 'leave' },
  ]);
});

test('the explanation arrow runs from right of the step to below the button', () => {
  const path = highlightArrowPath({ left: 100, top: 400, width: 200, height: 60 }, { left: 700, top: 20, width: 160, height: 40 });
  assert.deepEqual(path.start, { x: 320, y: 430 });
  assert.deepEqual(path.end, { x: 780, y: 75 });
  assert.deepEqual(path.control1, { x: 550, y: 430 });
  assert.deepEqual(path.control2, { x: 780, y: 252.5 });
  assert.equal(path.d, 'M 320 430 C 550 430, 780 252.5, 780 75');
});

// The main flow with a manual clock and a discovery that the test settles.
function mainFlow(options: { progressView?: boolean } = {}) {
  let now = 0;
  const timers: Array<{ at: number; run: () => void }> = [];
  const states: MainState[] = [];
  const handled: PageError[] = [];
  let settle!: { resolve: (d: Discovery) => void; reject: (e: unknown) => void };
  let onProgress!: (event: ProgressEvent) => void;
  let discoverCalls = 0;
  const prepared: Array<{ discovery: Discovery; at: number }> = [];
  const flow: MainFlow = new MainFlow({
    discover: (_sources, progress) => {
      discoverCalls++;
      onProgress = progress;
      return new Promise((resolve, reject) => (settle = { resolve, reject }));
    },
    prepare: (discovery) => void prepared.push({ discovery, at: now }),
    defer: (run, delay) => void timers.push({ at: now + delay, run }),
    progressView: (): FailureHandler | undefined => (options.progressView && flow.state.type === 'progress' ? { handleError: (e) => handled.push(e) } : undefined),
    stateChanged: (state) => states.push(state),
  });
  return {
    flow,
    states,
    handled,
    prepared,
    settle: () => settle,
    progress: (event: ProgressEvent) => onProgress(event),
    progressHandler: () => onProgress,
    discoverCalls: () => discoverCalls,
    advance(ms: number) {
      now += ms;
      for (const timer of timers.filter((t) => t.at <= now)) {
        timers.splice(timers.indexOf(timer), 1);
        timer.run();
      }
    },
  };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

test('a discovery shows its progress, then the results 2 s after the answer; a second start is ignored', async () => {
  const page = mainFlow({ progressView: true });
  page.flow.discover([]);
  page.flow.discover([]);
  assert.equal(page.discoverCalls(), 1);
  assert.equal(page.flow.state.type, 'progress');
  page.progress({ task_type: 'collect', total_tasks: 10, completed_tasks: 3 });
  const state = page.flow.state;
  assert.ok(state.type === 'progress');
  assert.deepEqual(state.progress.states.get('collect'), { type: 'ongoing', current: 3, total: 10 });

  const discovery: Discovery = { accounts: [], unmatched_slices: [] };
  page.settle().resolve(discovery);
  await flush();
  assert.deepEqual(page.prepared, [{ discovery, at: 0 }], 'the results are made ready as the answer arrives');
  page.advance(RESULTS_DELAY_MS - 1);
  assert.equal(page.flow.state.type, 'progress', 'an answer that came at once still shows the progress for 2 s');
  page.advance(1);
  assert.deepEqual(page.flow.state, { type: 'discovery', discovery });
  page.flow.reset();
  assert.equal(page.flow.state.type, 'discovery', 'there is no way back from the results');
});

test('a failed discovery is handed to the progress view at once, or a second later when it is not shown yet', async () => {
  const shown = mainFlow({ progressView: true });
  shown.flow.discover([]);
  shown.settle().reject({ type: 'estimate_task_size', details: { source_id: 1, reason: {} } });
  await flush();
  assert.equal(shown.handled.length, 1);
  assert.ok(shown.handled[0] instanceof CommandError);
  assert.equal((shown.handled[0] as CommandError).type, 'vantory_discover');

  const missing = mainFlow();
  missing.flow.discover([]);
  missing.settle().reject('Command vantory_discover not allowed by ACL');
  await flush();
  missing.advance(FAILURE_DELAY_MS);
  assert.equal(missing.flow.state.type, 'bootstrap', 'with no view to report it, the page starts over');
  assert.equal(missing.handled.length, 0);
});

test('progress of a run the page has left is dropped', async () => {
  const page = mainFlow({ progressView: true });
  page.flow.discover([]);
  const first = page.progressHandler();
  const firstRun = page.flow.state;
  page.settle().reject('failed');
  await flush();
  page.flow.reset();
  assert.equal(page.flow.state.type, 'bootstrap');
  page.flow.discover([]);
  first({ task_type: 'collect', total_tasks: 1, completed_tasks: 1 }); // a late message of the first run
  const second = page.flow.state as MainState;
  assert.ok(second.type === 'progress' && firstRun.type === 'progress');
  assert.notEqual(second.progress, firstRun.progress);
  assert.equal(second.progress.states.size, 0);
  assert.equal(firstRun.progress.states.size, 0);
});
