import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { matchLanguageTag, normalizeLanguageTag } from '../src/framework/locale-tags.js';
import { resolveLocale } from '../src/framework/localization-runtime.js';

test('language tags are normalised subtag by subtag', () => {
  const cases: Array<[string, string]> = [
    ['DE-de', 'de-DE'],
    ['zh-hant-tw', 'zh-Hant-TW'],
    ['EN', 'en'],
    ['sr-LATN-rs', 'sr-Latn-RS'],
    ['es-419', 'es-419'],
    ['de-CH-1996', 'de-CH-1996'],
    ['x', 'x'],
    ['', ''],
  ];
  for (const [tag, normalized] of cases) assert.equal(normalizeLanguageTag(tag), normalized, tag);
});

test('a tag matches itself, then its shortened forms, then the first candidate of its language', () => {
  const cases: Array<{ tag: string; candidates: string[]; match: string | undefined }> = [
    { tag: 'de', candidates: ['de', 'en'], match: 'de' },
    { tag: 'DE-at', candidates: ['de', 'en'], match: 'de' },
    { tag: 'de-AT', candidates: ['en', 'de-AT', 'de'], match: 'de-AT' },
    { tag: 'zh-Hant-TW', candidates: ['zh', 'zh-Hant'], match: 'zh-Hant' },
    { tag: 'zh-Hant-TW', candidates: ['zh-Hans', 'zh'], match: 'zh' },
    // No shortened form: the first candidate of the same language, in order.
    { tag: 'en', candidates: ['de', 'en-GB', 'en-US'], match: 'en-GB' },
    { tag: 'fr', candidates: ['de', 'en'], match: undefined },
    { tag: 'en-gb', candidates: ['EN-GB'], match: 'en-GB' },
  ];
  for (const { tag, candidates, match } of cases) {
    assert.equal(matchLanguageTag(tag, candidates), match, `${tag} in ${candidates.join(',')}`);
  }
});

test('a preferred locale selects German or falls back to English', () => {
  const cases: Array<[string, string]> = [
    ['de-AT', 'de'],
    ['de', 'de'],
    ['en-GB', 'en'],
    ['fr', 'en'],
    ['', 'en'],
  ];
  for (const [tag, locale] of cases) assert.equal(resolveLocale(tag), locale, tag);
});
