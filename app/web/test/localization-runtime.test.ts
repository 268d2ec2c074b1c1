import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { msg, str } from '@lit/localize';
import { FormatterCache } from '../src/framework/formats.js';
import { LocalizationRuntime } from '../src/framework/localization-runtime.js';

const runtime = new LocalizationRuntime();
const when = new Date(Date.UTC(2024, 2, 5, 14, 7));

test('switching the locale loads the German catalogue and sets the document language', async () => {
  assert.equal(runtime.getLocale(), 'en');
  assert.equal(msg('Default Profile'), 'Default Profile');

  await runtime.setLocale('de-AT');
  assert.equal(runtime.getLocale(), 'de');
  assert.equal(document.documentElement.lang, 'de');
  assert.equal(msg('Default Profile'), 'Standardprofil');
  assert.equal(msg('Chromium'), 'Chromium');
  // A message the catalogue does not know shows its English source.
  assert.equal(msg(str`Not in the catalogue ${1}`), 'Not in the catalogue 1');

  await runtime.setLocale('fr');
  assert.equal(runtime.getLocale(), 'en');
  assert.equal(document.documentElement.lang, 'en');
  assert.equal(msg('Default Profile'), 'Default Profile');
});

test('of overlapping switches only the last one asked for takes effect', async () => {
  const first = runtime.setLocale('de');
  const second = runtime.setLocale('en-GB');
  await Promise.all([first, second]);
  assert.equal(runtime.getLocale(), 'en');
  assert.equal(msg('Default Profile'), 'Default Profile');

  await Promise.all([runtime.setLocale('en'), runtime.setLocale('de')]);
  assert.equal(runtime.getLocale(), 'de');
});

test('formats follow the active locale', async () => {
  await runtime.setLocale('en');
  assert.equal(runtime.formatNumber(1234567), '1,234,567');
  assert.equal(runtime.formatList(['Google Chrome', 'Mozilla Firefox']), 'Google Chrome and Mozilla Firefox');
  assert.match(runtime.formatDateTime(when), /^March 5, 2024/);

  await runtime.setLocale('de');
  assert.equal(runtime.formatNumber(1234567), '1.234.567');
  assert.equal(runtime.formatList(['A', 'B', 'C']), 'A, B und C');
  assert.match(runtime.formatDateTime(when), /^5\. März 2024/);
  assert.equal(runtime.matchLocale(['en', 'de-DE']), 'de-DE');
  assert.equal(runtime.matchLocale(['fr']), undefined);
});

test('formatters are built once per option set and dropped when the locale changes', () => {
  const cache = new FormatterCache();
  const list = cache.list('en', 'conjunctionLong');
  assert.equal(cache.list('en', 'conjunctionLong'), list);
  cache.number('en', 'standard');
  cache.dateTime('en', 'long');
  assert.equal(cache.size, 3);

  const german = cache.list('de', 'conjunctionLong');
  assert.notEqual(german, list);
  assert.equal(cache.size, 1);
});
