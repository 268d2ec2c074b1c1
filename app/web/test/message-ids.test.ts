import assert from 'node:assert/strict';
import { test } from 'node:test';
import { generateMsgId } from '@lit/localize/internal/id-generation.js';

// The identifier as the catalogue format defines it: 64-bit FNV-1a over the
// UTF-16 code units of the literal parts joined with U+001E.
function referenceId(parts: string[], markup: boolean): string {
  let hash = 0xcbf29ce484222325n;
  const text = parts.join('\u001e');
  for (let i = 0; i < text.length; i++) {
    hash ^= BigInt(text.charCodeAt(i));
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return (markup ? 'h' : 's') + hash.toString(16).padStart(16, '0');
}

test('message identifiers are the FNV-1a hashes of the literal parts', () => {
  const cases: Array<{ parts: string[]; markup: boolean; id: string }> = [
    { parts: ['Chromium'], markup: false, id: 'sff87f548db91e991' },
    { parts: ['', 'd'], markup: false, id: 's087d3007b52ac5df' },
    { parts: ['Port ', ' requires TLS to be enabled.'], markup: false, id: 'sf8375daa71b98c38' },
    { parts: ['Scan & Analyze'], markup: true, id: 'h94ec1693c889020e' },
  ];
  for (const { parts, markup, id } of cases) {
    assert.equal(generateMsgId(parts, markup), id, parts.join('${…}'));
    assert.equal(referenceId(parts, markup), id, parts.join('${…}'));
  }
});

test('the runtime ids agree with the reference beyond ASCII and on empty parts', () => {
  const samples = [['Passwörter'], ['„', '“'], [''], ['', '', ''], ['\u{1F600} emoji'], ['a\u001eb']];
  for (const parts of samples) {
    for (const markup of [false, true]) {
      assert.equal(generateMsgId(parts, markup), referenceId(parts, markup), JSON.stringify(parts));
    }
  }
  // The separator keeps a placeholder from vanishing from the identity.
  assert.notEqual(generateMsgId(['foobar'], false), generateMsgId(['foo', 'bar'], false));
});
