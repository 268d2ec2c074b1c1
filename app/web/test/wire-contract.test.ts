// The wire contract: every example of the fixture the native tests write
// (test/fixtures/wire-contract.json, one example of every error record,
// answer and event the pages read) goes through the code the pages read it
// with. A form the native side renamed or added fails here until the pages
// follow; a section nobody reads fails too.
import './setup-dom.js';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import type {
  Account,
  AccountSliceMeta,
  AccountUsageStatus,
  BootstrappedDataSource,
  BrowserHistoryConfig,
  BrowserProfile,
  ConfidentAccountValue,
  DataSource,
  DataSourceErrors,
  Discovery,
  EmailInboxConfig,
  ExportFile,
  ExportFileSelection,
  FilterRuleLimits,
  ImapConfig,
  LlmAvailability,
  PasswordManagerConfig,
  Preferences,
  Profile,
  ProgressEvent,
  Service,
  UnmatchedAccountSlice,
} from '../src/bridge/commands.js';
import { CommandError, UnexpectedError, type PageErrorKind } from '../src/errors/page-error.js';
import { LocalizationRuntime } from '../src/framework/localization-runtime.js';
import {
  BROWSERS,
  DATA_SOURCE_KINDS,
  EXPORT_FILE_FORMATS,
  browserName,
  exportFormatName,
  profileLabel,
  sourceCardText,
  type PageBrowserKind,
} from '../src/sources/source-texts.js';
import {
  badgeOf,
  buildElements,
  localizeServiceText,
  serviceColorRgb,
  visibleUsageStatus,
} from '../src/views/discovery/discovery-model.js';
import { buildSourceTree, metaTexts } from '../src/views/discovery/source-tree.js';
import {
  actionOptions,
  comparisonOptions,
  fieldOptions,
  fieldValue,
} from '../src/views/filter-rules/filter-rules-labels.js';
import { FilterRulesTree, type PredicateJson, type RuleJson } from '../src/views/filter-rules/filter-rules-tree.js';
import { shownValueOf } from '../src/views/filter-rules/operand.js';
import { STAGES, stageStateOf, stageTexts } from '../src/views/progress/progress-model.js';

type Entries = Record<string, unknown>;
type Fixture = Record<string, Record<string, Entries>>;

const fixture = JSON.parse(
  readFileSync(join(process.cwd(), 'test', 'fixtures', 'wire-contract.json'), 'utf8'),
) as Fixture;

const runtime = new LocalizationRuntime();
const LOCALES = ['en', 'de'] as const;
const lists = { formatList: (values: Iterable<string>) => [...values].join(', ') };

function section(group: string, key: string): Entries {
  const entries = fixture[group]?.[key];
  assert.ok(entries && Object.keys(entries).length > 0, `the fixture has examples of ${group}/${key}`);
  return entries;
}

async function inEveryLocale(check: (locale: (typeof LOCALES)[number]) => void): Promise<void> {
  try {
    for (const locale of LOCALES) {
      await runtime.setLocale(locale);
      check(locale);
    }
  } finally {
    await runtime.setLocale('en');
  }
}

// --- Errors ------------------------------------------------------------------

const ERROR_KINDS: readonly PageErrorKind[] = [
  'data_source_bootstrap',
  'vantory_discover',
  'vantory_collect',
  'vantory_collect_element',
  'data_source_browser_history_get_profiles',
];

/** The texts of a record as the error box shows them, in Markdown and as plain text; fails for an unexplained one. */
function explain(kind: PageErrorKind, name: string, record: unknown, english?: Map<string, string>): void {
  const unexpected = new UnexpectedError('x').localize().message;
  const warn = console.warn;
  const warnings: unknown[] = [];
  console.warn = (...args: unknown[]) => warnings.push(args);
  try {
    for (const format of ['markdown', 'text'] as const) {
      const texts = new CommandError(kind, record as Record<string, unknown>).localize(format);
      const { message } = texts;
      assert.notEqual(message, unexpected, `${kind}/${name} is explained (${format})`);
      assert.ok(message.trim().length > 0, `${kind}/${name} has a message`);
      // A value read from a key the record does not have shows as one of these.
      for (const text of Object.values(texts)) {
        assert.doesNotMatch(text, /undefined|\[object Object\]|NaN/, `${kind}/${name} reads every value it shows`);
      }
      if (!english) continue;
      const key = `${kind}/${name}/${format}`;
      if (!english.has(key)) english.set(key, message);
      else assert.notEqual(message, english.get(key), `${kind}/${name} is translated`);
    }
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(warnings, [], `${kind}/${name} is explained without a warning`);
}

test('every error record of the native side reads as a message of its own, in English and in German', async () => {
  const english = new Map<string, string>();
  await inEveryLocale(() => {
    for (const kind of ERROR_KINDS) {
      for (const [name, record] of Object.entries(section('errors', kind))) explain(kind, name, record, english);
    }
  });
});

// --- Answers and events ----------------------------------------------------------

/**
 * The keys of a record as the pages' type declares them: the compiler holds
 * the list to the type, the check holds the record to the list.
 */
type Keys<T> = Record<keyof T, true>;

function assertKeys<T>(value: unknown, keys: Keys<T>, where: string): asserts value is T {
  assert.ok(typeof value === 'object' && value !== null, `${where}: a record`);
  assert.deepEqual(Object.keys(value).sort(), Object.keys(keys).sort(), `${where}: the keys the pages read`);
}

const PREFERENCES: Keys<Preferences> = {
  minimumConfidence: true,
  unusedAccountThresholdDays: true,
  rarelyUsedAccountMaxDifferentDays: true,
  locale: true,
  advancedMode: true,
};
const PROFILE: Keys<Profile> = { browser: true, profile: true };
const BROWSER_PROFILE: Keys<BrowserProfile> = { name: true, id: true, is_default: true };
const EXPORT_FILE: Keys<ExportFile> = { type: true, details: true };
const IMAP_CONFIG: Keys<ImapConfig> = { host: true, port: true, username: true, password: true, tls_mode: true };
const EMAIL_CONFIG: Keys<EmailInboxConfig> = { imap_config: true, include_trash: true, use_llm: true };
const PASSWORD_CONFIG: Keys<PasswordManagerConfig> = { export_file: true, delete_afterwards: true };
const BROWSER_CONFIG: Keys<BrowserHistoryConfig> = { browser_profiles: true };
const BOOTSTRAPPED: Keys<BootstrappedDataSource> = { data_source: true, source_id: true };
const DISCOVERY: Keys<Discovery> = { accounts: true, unmatched_slices: true };
const ACCOUNT: Keys<Account> = {
  identifier: true,
  emails: true,
  usernames: true,
  service: true,
  last_used: true,
  usage_status: true,
  highest_confidence: true,
};
const CONFIDENT_VALUE: Keys<ConfidentAccountValue<unknown>> = { confidence: true, sources: true, value: true };
const SERVICE: Keys<Service> = { name: true, color: true, website: true, description: true, account_deletion: true };
const USAGE_STATUS: Keys<AccountUsageStatus> = { rarely_used: true, unused: true, highest_confidence: true };
const UNMATCHED: Keys<UnmatchedAccountSlice> = { service: true, sources: true };
const DATA_SOURCE_ERRORS: Keys<DataSourceErrors> = {
  data_source: true,
  collect_element_errors: true,
  collect_errors: true,
};
const PROGRESS_EVENT: Keys<ProgressEvent> = { task_type: true, total_tasks: true, completed_tasks: true };
const LIMITS: Keys<FilterRuleLimits> = { maxRules: true, maxDepth: true, maxChildren: true };

const PREFERENCE_TYPES: Record<keyof Preferences, 'number' | 'string' | 'boolean'> = {
  minimumConfidence: 'number',
  unusedAccountThresholdDays: 'number',
  rarelyUsedAccountMaxDifferentDays: 'number',
  locale: 'string',
  advancedMode: 'boolean',
};

function checkPreferences(name: string, value: unknown): void {
  assertKeys(value, PREFERENCES, name);
  for (const [key, type] of Object.entries(PREFERENCE_TYPES)) {
    assert.equal(typeof value[key as keyof Preferences], type, `${name}: ${key}`);
  }
}

function checkBrowser(browser: string, where: string): void {
  assert.ok(BROWSERS.includes(browser as PageBrowserKind), `${where}: browser ${browser} is known`);
  assert.notEqual(browserName(browser as PageBrowserKind), undefined, where);
}

function checkExportFile(file: ExportFile, where: string): void {
  assertKeys(file, EXPORT_FILE, where);
  assert.ok(EXPORT_FILE_FORMATS.includes(file.type), `${where}: format ${file.type} is known`);
  assert.ok(exportFormatName(file.type), where);
  assert.equal(typeof file.details.path, 'string', where);
}

function checkProfile(profile: Profile, where: string): void {
  assertKeys(profile, PROFILE, where);
  assertKeys(profile.profile, BROWSER_PROFILE, where);
  checkBrowser(profile.browser, where);
  assert.ok(profileLabel(profile), `${where}: the profile has a label`);
}

function checkSourceCard(source: DataSource, where: string): void {
  assert.ok(DATA_SOURCE_KINDS.includes(source.type), `${where}: kind ${source.type} is known`);
  switch (source.type) {
    case 'email_inbox':
      assertKeys(source.config, EMAIL_CONFIG, where);
      assertKeys(source.config.imap_config, IMAP_CONFIG, where);
      break;
    case 'password_manager':
      assertKeys(source.config, PASSWORD_CONFIG, where);
      break;
    case 'browser_history':
      assertKeys(source.config, BROWSER_CONFIG, where);
      break;
  }
  const card = sourceCardText(source, lists);
  assert.ok(card.title && card.description !== undefined, `${where}: the source has a card`);
  if (source.type === 'browser_history') source.config.browser_profiles.forEach((p) => checkProfile(p, where));
  if (source.type === 'password_manager') checkExportFile(source.config.export_file, where);
}

function checkMeta(meta: AccountSliceMeta, where: string): void {
  assert.ok(DATA_SOURCE_KINDS.includes(meta.type), `${where}: slice of kind ${meta.type}`);
  const texts = metaTexts(meta);
  for (const part of [texts.source, texts.group, texts.description]) assert.ok(part.render(), where);
  if (meta.type === 'browser_history') checkBrowser(meta.meta.browser.type, where);
  if (meta.type === 'password_manager') {
    checkExportFile({ type: meta.meta.export.type, details: { path: meta.meta.export.details } }, where);
  }
}

function checkDiscovery(name: string, discovery: unknown): void {
  assertKeys(discovery, DISCOVERY, name);
  for (const account of discovery.accounts) {
    assertKeys(account, ACCOUNT, name);
    for (const value of [account.identifier, ...account.emails, ...account.usernames, account.last_used]) {
      if (value !== null) assertKeys(value, CONFIDENT_VALUE, name);
    }
    assertKeys(account.service.value, SERVICE, name);
    if (account.usage_status !== null) {
      assertKeys(account.usage_status, USAGE_STATUS, name);
      for (const value of [account.usage_status.rarely_used, account.usage_status.unused]) {
        if (value !== null) assertKeys(value, CONFIDENT_VALUE, name);
      }
    }
  }
  for (const slice of discovery.unmatched_slices) {
    assertKeys(slice, UNMATCHED, name);
    assertKeys(slice.service, SERVICE, name);
  }
  const elements = buildElements(discovery);
  assert.equal(elements.length, discovery.accounts.length + discovery.unmatched_slices.length, name);
  const badges = new Set<string>();
  for (const element of elements) {
    const service = element.service.value;
    for (const text of [service.name, service.website, service.description, service.account_deletion]) {
      if (text === null) continue;
      assert.equal(typeof localizeServiceText(text, (tags) => runtime.matchLocale(tags)), 'string', name);
    }
    assert.ok(serviceColorRgb(service.color), `${name}: colour ${service.color} is read`);
    const status = visibleUsageStatus(element.usage_status, 0);
    if (status) badges.add(badgeOf(status).icon);
    for (const value of [element.identifier, ...element.emails, ...element.usernames, element.last_used]) {
      if (value) assert.ok(value.confidence >= 0 && value.confidence <= 255, name);
    }
    if (element.last_used) assert.ok(!Number.isNaN(new Date(element.last_used.value).getTime()), name);
    const sources = [element.service, element.identifier, ...element.emails, ...element.usernames, element.last_used]
      .filter((v) => v !== null)
      .flatMap((v) => v!.sources);
    sources.forEach((meta) => checkMeta(meta, name));
    assert.ok(buildSourceTree(sources).length > 0, `${name}: the values have a source tree`);
  }
  // The example has an account of every usage the results show.
  assert.deepEqual([...badges].sort(), ['calendarOff', 'clock', 'hammer'], name);
}

function checkDiscoveryErrors(name: string, value: unknown): void {
  assert.equal(typeof value, 'string', `${name}: the errors arrive as JSON text`);
  const list = JSON.parse(value as string) as DataSourceErrors[] | null;
  if (list === null) return;
  for (const errors of list) {
    assertKeys(errors, DATA_SOURCE_ERRORS, name);
    checkSourceCard(errors.data_source, name);
    errors.collect_errors.forEach((e, i) => explain('vantory_collect', `${name}[${i}]`, e));
    errors.collect_element_errors.forEach((e, i) => explain('vantory_collect_element', `${name}[${i}]`, e));
  }
}

/** Whether the editor's select offers the value. */
const offers = (options: Array<{ value: string }>, value: string | null | undefined) =>
  options.some((option) => option.value === value);

function checkPredicate(predicate: PredicateJson | null, where: string): void {
  if (predicate === null) return;
  switch (predicate.type) {
    case 'and':
    case 'or':
      predicate.condition.forEach((child) => checkPredicate(child, where));
      return;
    case 'not':
      checkPredicate(predicate.condition, where);
      return;
    case 'operator': {
      const { field, operator } = predicate.condition;
      const fields = fieldOptions().flatMap((group) => group.options);
      assert.ok(field && offers(fields, fieldValue(field)), `${where}: field ${JSON.stringify(field)} is offered`);
      assert.ok(offers(comparisonOptions(), operator.type), `${where}: comparison ${operator.type} is offered`);
      const operand = JSON.stringify(operator.options);
      assert.notEqual(shownValueOf(operator.options), undefined, `${where}: operand ${operand} is shown`);
      return;
    }
    default:
      assert.fail(`${where}: predicate ${JSON.stringify(predicate)} is known`);
  }
}

function checkFilterRules(name: string, value: unknown): void {
  const rules = value as RuleJson[];
  const tree = new FilterRulesTree();
  for (const rule of rules) {
    assert.ok(offers(actionOptions(), rule.action.type), `${name}: action ${rule.action.type} is offered`);
    checkPredicate(rule.predicate, name);
    tree.importRule(rule);
  }
  // The editor saves what it loaded, unchanged.
  const normalise = (list: RuleJson[]) => JSON.parse(JSON.stringify(list, (_, v) => v)) as unknown;
  assert.deepEqual(
    normalise(tree.rule.valid()),
    normalise(rules.map((rule) => ({ action: rule.action, predicate: rule.predicate }))),
    name,
  );
}

const ANSWERS: Record<string, (name: string, value: unknown) => void> = {
  'answers/app_preferences_get_preferences': checkPreferences,
  'events/app://preferences/update': checkPreferences,
  'answers/app_filter_rules_get_limits': (name, limits) => {
    assertKeys(limits, LIMITS, name);
    for (const key of ['maxRules', 'maxDepth', 'maxChildren'] as const) assert.ok(limits[key] > 0, `${name}: ${key}`);
  },
  'answers/app_filter_rules_get_filter_rules': checkFilterRules,
  'answers/vantory_bootstrap_data_source': (name, answer) => {
    assertKeys(answer, BOOTSTRAPPED, name);
    assert.equal(typeof answer.source_id, 'number', name);
    checkSourceCard(answer.data_source, name);
  },
  'answers/vantory_browser_history_get_profiles': (name, value) =>
    (value as Profile[]).forEach((profile) => checkProfile(profile, name)),
  'answers/vantory_password_manager_detect': (name, value) => {
    if (value !== null) checkExportFile(value as ExportFile, name);
  },
  'answers/vantory_password_manager_select_files': (name, value) => {
    for (const [path, file] of Object.entries(value as ExportFileSelection)) {
      if (file) checkExportFile(file, `${name} ${path}`);
    }
  },
  'answers/vantory_email_inbox_llm_get_availability': (name, value) => {
    const offered: readonly LlmAvailability[] = [
      'available',
      'device_not_eligible',
      'not_enabled',
      'model_not_ready',
      'unknown',
    ];
    assert.ok(offered.includes(value as LlmAvailability), name);
    // Any availability but "available" is explained as the element error that carries it.
    if (value !== 'available') {
      explain('vantory_collect_element', name, {
        source_id: 1,
        reason: { type: 'data_source_email_inbox', details: { type: 'llm_not_available', details: value } },
      });
    }
  },
  'answers/vantory_discover': checkDiscovery,
  'answers/vantory_get_discovery_errors': checkDiscoveryErrors,
  'events/vantory_discover.onProgress': (name, event) => {
    assertKeys(event, PROGRESS_EVENT, name);
    assert.ok(STAGES.includes(event.task_type), `${name}: stage ${event.task_type} is shown`);
    assert.ok(stageTexts(event.task_type).title, name);
    assert.equal(stageStateOf(event).total, event.total_tasks, name);
  },
};

test('every answer and event the pages read goes through the code that reads it, in both languages', async () => {
  await inEveryLocale(() => {
    for (const [path, check] of Object.entries(ANSWERS)) {
      const [group, key] = [path.slice(0, path.indexOf('/')), path.slice(path.indexOf('/') + 1)];
      for (const [name, value] of Object.entries(section(group, key))) check(`${path}/${name}`, value);
    }
  });
});

test('the fixture holds nothing the pages do not read', () => {
  const read = new Set([...ERROR_KINDS.map((kind) => `errors/${kind}`), ...Object.keys(ANSWERS)]);
  const written = Object.entries(fixture).flatMap(([group, keys]) => Object.keys(keys).map((key) => `${group}/${key}`));
  assert.deepEqual(written.filter((path) => !read.has(path)), [], 'every section of the fixture has a reader here');
  assert.deepEqual([...read].filter((path) => !written.includes(path)), [], 'every reader here has examples');
});
