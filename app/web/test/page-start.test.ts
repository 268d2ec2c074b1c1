import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import type { Preferences } from '../src/bridge/commands.js';
import {
  AppInitializationController,
  LocalizationDelegate,
  PreferencesDelegate,
  type AppInitializationDelegate,
} from '../src/framework/app-initialization.js';
import type { LocalizationRuntime } from '../src/framework/localization-runtime.js';

const base: Preferences = {
  minimumConfidence: 100,
  unusedAccountThresholdDays: 356,
  rarelyUsedAccountMaxDifferentDays: 3,
  locale: 'en',
  advancedMode: false,
};

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

// The bridge, the provided value and the language, as a page start sees them.
function harness(options: { read?: (emit: (p: Preferences) => void) => Promise<Preferences>; failLocale?: string } = {}) {
  const log: string[] = [];
  let handler: ((payload: unknown) => void) | undefined;
  const emit = (preferences: Preferences) => handler?.(preferences);
  window.vantoryShell = {
    invoke: async (command) => {
      log.push(command);
      if (command === 'app_preferences_get_preferences') return options.read ? options.read(emit) : base;
      return null;
    },
    channel: () => ({ id: 0, toJSON: () => ({ __channel: 0 }) }),
    listen: async (event, listener) => {
      log.push(`listen ${event}`);
      handler = listener;
      return async () => void (handler = undefined);
    },
  };
  let locale = '';
  const runtime = {
    getLocale: () => locale,
    setLocale: async (tag: string) => {
      await tick();
      if (tag === options.failLocale) throw new Error('catalogue failed to load');
      log.push(`locale ${tag}`);
      locale = tag;
    },
  } as unknown as LocalizationRuntime;
  const provided: Preferences[] = [];
  const provider = { setValue: (value: Preferences) => provided.push(value) };
  const delegate = new PreferencesDelegate(provider as never, new LocalizationDelegate(runtime));
  return { log, emit, provided, delegate, locale: () => locale };
}

test('the page subscribes to updates before it reads the preferences, then sets the language', async () => {
  const { log, provided, delegate } = harness();
  await delegate.initialize();
  assert.deepEqual(log, ['listen app://preferences/update', 'app_preferences_get_preferences', 'locale en']);
  assert.deepEqual(provided, [base]);
});

test('an update that arrives while the preferences are read wins over what was read', async () => {
  const newer = { ...base, locale: 'de', advancedMode: true };
  const { provided, delegate, locale } = harness({
    read: async (emit) => {
      emit(newer);
      return base;
    },
  });
  await delegate.initialize();
  await tick();
  await tick();
  assert.equal(locale(), 'de');
  assert.deepEqual(provided.at(-1), newer);
});

test('an update switches the language first and is provided once the switch is done, in order', async () => {
  const { provided, delegate, emit, locale, log } = harness();
  await delegate.initialize();
  emit({ ...base, locale: 'de' });
  emit({ ...base, locale: 'de', minimumConfidence: 180 });
  assert.equal(provided.length, 1, 'nothing is provided before the language has switched');
  for (let i = 0; i < 5; i++) await tick();
  assert.equal(locale(), 'de');
  assert.deepEqual(
    provided.map((p) => [p.locale, p.minimumConfidence]),
    [
      ['en', 100],
      ['de', 100],
      ['de', 180],
    ],
  );
  assert.equal(log.filter((entry) => entry === 'locale de').length, 1);
});

test('a language that fails to load leaves the previous language and preferences in force', async () => {
  const { provided, delegate, emit, locale } = harness({ failLocale: 'de' });
  await delegate.initialize();
  const errors: unknown[] = [];
  const original = console.error;
  console.error = (...args: unknown[]) => void errors.push(args);
  try {
    emit({ ...base, locale: 'de' });
    for (let i = 0; i < 5; i++) await tick();
  } finally {
    console.error = original;
  }
  assert.equal(locale(), 'en');
  assert.deepEqual(provided, [base]);
  assert.equal(errors.length, 1);
});

test('the start runs its steps one after the other and stops at the first failure', async () => {
  const log: string[] = [];
  const step = (name: string, fail = false): AppInitializationDelegate => ({
    initialize: async () => {
      log.push(`start ${name}`);
      await tick();
      if (fail) throw new Error(name);
      log.push(`done ${name}`);
    },
    terminate: () => log.push(`end ${name}`),
  });
  const host = { addController: () => {} } as never;
  await new AppInitializationController(host, [step('colour'), step('preferences')]).initialization;
  assert.deepEqual(log, ['start colour', 'done colour', 'start preferences', 'done preferences']);

  log.length = 0;
  const failing = new AppInitializationController(host, [step('colour', true), step('preferences')]);
  await assert.rejects(failing.initialization, /colour/);
  assert.deepEqual(log, ['start colour']);
});
