import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import type { Account, AccountSliceMeta, AccountUsageStatus, Discovery, Service } from '../src/bridge/commands.js';
import { LocalizationRuntime } from '../src/framework/localization-runtime.js';
import {
  badgeOf,
  buildElements,
  confidenceThreshold,
  detailsHiddenCount,
  discoveryResults,
  ElementIndex,
  isUsageUncertain,
  localizeServiceText,
  shareSources,
  serviceColorRgb,
  serviceInitial,
  sortElements,
  toggleHiddenText,
  unusedDurationText,
  visibleUsageStatus,
  type AccountElement,
  type ServiceNames,
} from '../src/views/discovery/discovery-model.js';
import { buildSourceTree, usedLanguageModel } from '../src/views/discovery/source-tree.js';

const runtime = new LocalizationRuntime();

const service = (name: Service['name']): Service => ({
  name,
  color: 'rgb(1, 2, 3)',
  website: null,
  description: null,
  account_deletion: null,
});

const value = <T>(value: T, confidence = 255) => ({ value, confidence, sources: [] as AccountSliceMeta[] });

function usage(unused?: [number, number], rarely?: [number, number]): AccountUsageStatus {
  const status: AccountUsageStatus = {
    unused: unused ? value({ years: unused[0], months: 0, days: 0 }, unused[1]) : null,
    rarely_used: rarely ? value({ different_days: rarely[0] }, rarely[1]) : null,
    highest_confidence: 0,
  };
  status.highest_confidence = Math.max(status.unused?.confidence ?? 0, status.rarely_used?.confidence ?? 0);
  return status;
}

function account(identifier: string, options: { confidence?: number; lastUsed?: number; usage?: AccountUsageStatus | null; service?: string } = {}): Account {
  const id = value(identifier, options.confidence ?? 255);
  const lastUsed = options.lastUsed === undefined ? null : value(options.lastUsed, 200);
  return {
    identifier: id,
    emails: identifier.includes('@') ? [id] : [],
    usernames: identifier.includes('@') ? [] : [id],
    service: { value: service(options.service ?? 'Example'), sources: [] },
    last_used: lastUsed,
    usage_status: options.usage === undefined ? (lastUsed ? usage() : null) : options.usage,
    highest_confidence: Math.max(id.confidence, lastUsed?.confidence ?? 0),
  };
}

function elements(accounts: Account[], slices: Service[] = []): AccountElement[] {
  const discovery: Discovery = { accounts, unmatched_slices: slices.map((s) => ({ service: s, sources: [] })) };
  return buildElements(discovery);
}

const names: ServiceNames = {
  language: 'en',
  nameOf: (e) => localizeServiceText(e.service.value.name, (tags) => runtime.matchLocale(tags)),
};

const ids = (list: readonly AccountElement[]) => list.map((e) => e.identifier?.value ?? `${e.type}#${e.index}`);

test('every account and every unmatched service becomes an element; a service has no identifier and confidence 0', () => {
  const list = elements([account('a@example.org')], [service('GitHub'), service('GitLab')]);
  assert.deepEqual(
    list.map((e) => [e.type, e.index, e.highest_confidence]),
    [
      ['account', 0, 255],
      ['slice', 0, 0],
      ['slice', 1, 0],
    ],
  );
  assert.equal(list[1].identifier, null);
  assert.equal(list[1].usage_status, null);
  assert.deepEqual(list[2].service.value.name, 'GitLab');
});

test('the visible usage prefers unused over rarely used, each only at or above the threshold', () => {
  const cases: Array<[AccountUsageStatus | null, number, string | undefined, boolean]> = [
    [null, 100, 'unknown', false],
    [usage([1, 200]), 100, 'unused', false],
    [usage([1, 200], [2, 150]), 100, 'unused', false],
    // Unused below the threshold, rarely used above: the rarely-used badge, and the usage counts as uncertain.
    [usage([1, 80], [2, 150]), 100, 'rarely_used', true],
    [usage([1, 80]), 100, undefined, true],
    [usage(undefined, [2, 80]), 100, undefined, false],
    [usage([1, 80], [2, 90]), 100, undefined, true],
    [usage(), 100, undefined, false],
    [usage([1, 80], [2, 90]), 0, 'unused', false],
  ];
  for (const [status, threshold, shown, uncertain] of cases) {
    assert.equal(visibleUsageStatus(status, threshold)?.type, shown, JSON.stringify(status));
    assert.equal(isUsageUncertain(status, threshold), uncertain, JSON.stringify(status));
  }
});

test('elements are ordered unused, rarely used, unknown, none; the longer unused first; else by identifier', () => {
  const list = elements(
    [
      account('zed', { usage: null }),
      account('used-2022', { lastUsed: Date.UTC(2022, 0, 1), usage: usage([1, 200]) }),
      account('rare', { lastUsed: Date.UTC(2024, 0, 1), usage: usage(undefined, [1, 200]) }),
      account('fine', { lastUsed: Date.UTC(2024, 5, 1), usage: usage() }),
      account('used-2019', { lastUsed: Date.UTC(2019, 0, 1), usage: usage([4, 200]) }),
      account('alice', { usage: null }),
      account('doubtful', { lastUsed: Date.UTC(2010, 0, 1), usage: usage([9, 50]) }),
    ],
    [service('GitHub')],
  );
  assert.deepEqual(ids(sortElements(list, 100)), ['used-2019', 'used-2022', 'rare', 'slice#0', 'alice', 'zed', 'doubtful', 'fine']);
  // Without a threshold the doubtful one is unused too, and the oldest.
  assert.deepEqual(ids(sortElements(list, 0)).slice(0, 3), ['doubtful', 'used-2019', 'used-2022']);
});

test('elements used last at the same instant keep the order of the answer, whatever their identifiers', () => {
  const instant = Date.UTC(2021, 3, 1);
  const list = elements([
    account('zoe', { lastUsed: instant, usage: usage([1, 200]) }),
    account('adam', { lastUsed: instant, usage: usage([1, 200]) }),
    account('mia', { lastUsed: instant, usage: usage([1, 200]) }),
    account('carl', { usage: null }),
    account('anna', { usage: null }),
  ]);
  // Where not both have a last use, identifiers decide.
  assert.deepEqual(ids(sortElements(list, 100)), ['zoe', 'adam', 'mia', 'anna', 'carl']);
});

test('search looks at service names and at identifiers the threshold shows, without regard to case', () => {
  const list = elements(
    [
      account('me@GitHub.example', { service: 'Mail' }),
      account('hidden@git.example', { confidence: 50, service: 'Mail' }),
      account('x', { service: 'GitLab' }),
    ],
    [service({ default: 'Gitea', localized: { de: 'Gitea DE' } })],
  );
  const index = new ElementIndex(list);
  assert.deepEqual(ids(index.search('  GIT ', 100, names)), ['me@GitHub.example', 'x', 'slice#0']);
  assert.deepEqual(ids(index.search('git', 0, names)), ['me@GitHub.example', 'hidden@git.example', 'x', 'slice#0']);
  assert.equal(index.search('   ', 100, names).length, 4);
  assert.deepEqual(ids(index.search('nothing', 100, names)), []);
});

test('a search finds each element once, never across two of them, whatever its texts hold', () => {
  const cases: Array<[string[], string, string[]]> = [
    [['aaaa', 'aa', 'b'], 'aa', ['aaaa', 'aa']],
    [['ab', 'cd'], 'bc', []],
    [['ab', 'cd'], 'b\u0000c', []],
    [['a\u0000b', 'cd'], 'b\u0000c', []],
    [['a\u0000b', 'cd'], 'a\u0000b', ['a\u0000b']],
    [['', 'x', ''], 'x', ['x']],
    [['Straße', 'STRASSE'], 'strasse', ['STRASSE']],
  ];
  for (const [identifiers, term, found] of cases) {
    const index = new ElementIndex(elements(identifiers.map((identifier) => account(identifier, { service: 'Mail' }))));
    assert.deepEqual(ids(index.search(term, 0, names)), found, `${JSON.stringify(term)} in ${JSON.stringify(identifiers)}`);
    assert.deepEqual(
      ids(index.filter({ term, minimumConfidence: 0, showHiddenValues: false }, names).visible),
      found,
      `${JSON.stringify(term)} filtered`,
    );
  }
});

test("an answer's repeated sources become one, its values stay the same, and its results are made once", () => {
  const meta = (url: string): AccountSliceMeta => ({
    type: 'browser_history',
    meta: { profile_name: 'Default', browser: { type: 'chromium' }, url },
  });
  const first = account('a@example.org', { lastUsed: 3 });
  first.identifier = { ...first.identifier!, sources: [meta('https://a.example/'), meta('https://a.example/')] };
  first.emails = [{ ...first.identifier!, sources: [meta('https://a.example/'), meta('https://a.example/')] }];
  const discovery: Discovery = {
    accounts: [first, account('b@example.org')],
    unmatched_slices: [
      { service: service('GitHub'), sources: [meta('https://github.example/')] },
      { service: service('GitLab'), sources: [meta('https://gitlab.example/'), meta('https://a.example/')] },
    ],
  };
  const before = structuredClone(discovery);
  shareSources(discovery);
  assert.deepEqual(discovery, before);
  const sources = first.identifier!.sources;
  assert.equal(sources[0], sources[1], 'an equal source is the one before');
  assert.equal(first.emails[0].sources, sources, 'an equal list is the one before');
  const [github, gitlab] = discovery.unmatched_slices.map((slice) => slice.sources);
  assert.notEqual(github[0], sources[0]);
  const browser = (source: AccountSliceMeta) => (source.type === 'browser_history' ? source.meta.browser : undefined);
  assert.equal(browser(github[0]), browser(sources[0]), 'parts equal to the source before are its own');
  assert.equal(gitlab[1].type, 'browser_history');

  const other: Discovery = structuredClone(before);
  const results = discoveryResults(other, 100, names);
  assert.equal(discoveryResults(other, 100, names), results, 'made once per answer');
  assert.deepEqual(ids(results.elements), ids(sortElements(buildElements(before), 100)));
  assert.notEqual(discoveryResults(other, 0, names), results, 'another minimum confidence orders again');
  assert.deepEqual(other, before);
});

test('the minimum confidence hides uncertain elements and counts what it hides', () => {
  const list = elements(
    [
      account('sure', { usage: null }),
      account('doubtful', { confidence: 60, usage: null }),
      account('stale?', { lastUsed: 1, usage: usage([1, 80], [2, 150]) }),
    ],
    [service('GitHub')],
  );
  const minimum = 100;
  const index = new ElementIndex(list);
  const shown = (minimumConfidence: number, showHiddenValues: boolean) =>
    index.filter({ term: '', minimumConfidence, showHiddenValues }, names);
  assert.deepEqual(ids(shown(minimum, false).visible), ['sure', 'stale?']);
  assert.equal(shown(minimum, true).visible.length, 4);
  // The doubtful account, the unmatched service (confidence 0) and the uncertain usage.
  assert.equal(shown(minimum, false).hidden, 3);
  assert.equal(shown(minimum, true).hidden, 3, 'counted while shown too');
  assert.equal(shown(0, false).hidden, 0);
  assert.equal(confidenceThreshold(minimum, true), 0);
  assert.equal(confidenceThreshold(minimum, false), minimum);

  const detailed = elements([
    {
      ...account('a@example.org'),
      emails: [value('a@example.org', 250), value('b@example.org', 90)],
      usernames: [value('abc', 10)],
      last_used: value(5, 99),
      usage_status: usage([1, 80]),
    },
  ])[0];
  assert.equal(detailsHiddenCount(detailed, minimum), 4);
  assert.equal(detailsHiddenCount(detailed, 0), 0);
});

test('badges: the time since last use in its non-zero parts, the number of days of rare use', async () => {
  await runtime.setLocale('en');
  const durations: Array<[[number, number, number], string, string]> = [
    [[1, 0, 0], '1y', '1J'],
    [[0, 2, 0], '2m', '2M'],
    [[0, 0, 0], '0d', '0T'],
    [[1, 2, 3], '1y 2m 3d', '1J 2M 3T'],
    [[1, 0, 5], '1y 5d', '1J 5T'],
    [[0, 11, 29], '11m 29d', '11M 29T'],
    [[2, 6, 0], '2y 6m', '2J 6M'],
  ];
  for (const [[years, months, days], english] of durations) {
    assert.equal(unusedDurationText({ years, months, days }), english);
  }
  assert.deepEqual(
    [badgeOf({ type: 'rarely_used', value: { different_days: 1 } }).text, badgeOf({ type: 'rarely_used', value: { different_days: 3 } }).text],
    ['1 time', '3 times'],
  );
  assert.match(badgeOf({ type: 'rarely_used', value: { different_days: 3 } }).explanation, /only on 3 different days/);
  assert.deepEqual(badgeOf({ type: 'unknown' }), {
    color: 'var(--ui-color-secondary)',
    icon: 'calendarOff',
    text: 'Missing',
    explanation: 'We could not determine when you last used this account.',
  });
  assert.equal(toggleHiddenText(1, '1', false), 'Show 1 uncertain value');
  assert.equal(toggleHiddenText(1234, '1,234', true), 'Hide 1,234 uncertain values');

  await runtime.setLocale('de');
  try {
    for (const [[years, months, days], , german] of durations) {
      assert.equal(unusedDurationText({ years, months, days }), german);
    }
    assert.equal(badgeOf({ type: 'unknown' }).text, 'Fehlt');
    assert.equal(badgeOf({ type: 'rarely_used', value: { different_days: 1 } }).text, '1 Mal');
    assert.equal(badgeOf({ type: 'rarely_used', value: { different_days: 4 } }).text, '4 Mal');
  } finally {
    await runtime.setLocale('en');
  }
});

test('a service text shows its best-matching translation, else its default', async () => {
  const name = { default: 'Example', localized: { de: 'Beispiel', 'zh-hant': 'Ex' } };
  const match = (tags: Iterable<string>) => runtime.matchLocale(tags);
  await runtime.setLocale('de');
  assert.equal(localizeServiceText(name, match), 'Beispiel');
  await runtime.setLocale('en');
  assert.equal(localizeServiceText(name, match), 'Example');
  assert.equal(localizeServiceText('Plain', match), 'Plain');
  assert.equal(localizeServiceText({ default: 'D', localized: { 'en-GB': 'British' } }, match), 'British');

  assert.equal(serviceInitial('  github '), 'g');
  assert.equal(serviceInitial('   '), '?');
  assert.equal(serviceInitial('😀 Smile'), '😀');
});

test('the colour texts of the result are read without a drawing context', () => {
  const cases: Array<[string, { r: number; g: number; b: number } | undefined]> = [
    ['rgb(12, 34, 255)', { r: 12, g: 34, b: 255 }],
    ['hsl(234, 60%, 50%)', { r: 51, g: 66, b: 204 }],
    ['hsl(0, 60%, 50%)', { r: 204, g: 51, b: 51 }],
    ['hsl(120, 60%, 50%)', { r: 51, g: 204, b: 51 }],
    ['#aabbcc', undefined],
  ];
  for (const [color, rgb] of cases) assert.deepEqual(serviceColorRgb(color), rgb, color);
});

test('the origins of a value form a tree by source, group and description, in order of first appearance', () => {
  const browser = (profile_name: string | null, url: string): AccountSliceMeta => ({
    type: 'browser_history',
    meta: { profile_name, browser: { type: 'chrome' }, url },
  });
  const mail = (subject: string | null, used_llm = false): AccountSliceMeta => ({
    type: 'email_inbox',
    meta: { host: 'imap.example.org', username: 'me', mailbox: 'INBOX', subject, used_llm },
  });
  const password = (identity: string | null): AccountSliceMeta => ({
    type: 'password_manager',
    meta: { export: { type: 'keepass_xc', details: '/home/me/kp.csv' }, service: 'GitHub', identity },
  });
  const metas = [
    browser('Work', 'https://github.com/'),
    mail('Welcome'),
    browser(null, 'https://github.com/login'),
    browser('Work', 'https://github.com/settings'),
    browser('Work', 'https://github.com/'),
    password('me'),
    mail(null),
    password(null),
  ];
  const outline = buildSourceTree(metas).map((source) => [
    source.text.key,
    source.children.map((group) => [group.text.key, group.children.map((description) => description.text.key)]),
  ]);
  assert.deepEqual(outline, [
    [
      '["browser_history"]',
      [
        ['["profile","chrome","Work"]', ['["visiting","https://github.com/"]', '["visiting","https://github.com/settings"]']],
        ['["default-profile","chrome"]', ['["visiting","https://github.com/login"]']],
      ],
    ],
    ['["email_inbox"]', [['["imap","imap.example.org","me"]', ['["email-subject","INBOX","Welcome"]', '["email","INBOX"]']]]],
    ['["password_manager"]', [['["export","keepass_xc","/home/me/kp.csv"]', ['["password-for","me","GitHub"]', '["password","GitHub"]']]]],
  ]);
  assert.equal(usedLanguageModel(metas), false);
  assert.equal(usedLanguageModel([...metas, mail('x', true)]), true);
});
