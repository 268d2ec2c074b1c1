import assert from 'node:assert/strict';
import { test } from 'node:test';
// @ts-expect-error the build tools are plain JavaScript modules
import { licenseExpression, shippedPackageDirs } from '../tools/notices.mjs';

test('the packages of the bundle are found from its input paths', () => {
  const inputs = [
    'src/pages/vantory-notices.ts',
    'node_modules/lit-html/lit-html.js',
    'node_modules/lit-html/directives/unsafe-html.js',
    'node_modules/@lit/localize/lit-localize.js',
    'node_modules/@tabler/icons/icons/outline/mail.svg',
    'node_modules/micromark/node_modules/debug/src/browser.js',
    'generated/locales/de.ts',
  ];
  assert.deepEqual(shippedPackageDirs(inputs).sort(), [
    'node_modules/@lit/localize',
    'node_modules/@tabler/icons',
    'node_modules/lit-html',
    'node_modules/micromark/node_modules/debug',
  ]);
});

test('a declared licence is read in every form packages use', () => {
  const cases: Array<[object, string]> = [
    [{ license: 'MIT' }, 'MIT'],
    [{ license: 'MIT OR Apache-2.0' }, 'MIT OR Apache-2.0'],
    [{ license: { type: 'BSD-3-Clause', url: 'x' } }, 'BSD-3-Clause'],
    [{ licenses: [{ type: 'MIT' }, { type: 'Apache-2.0' }] }, 'MIT OR Apache-2.0'],
    [{}, 'UNKNOWN'],
  ];
  for (const [manifest, expression] of cases) assert.equal(licenseExpression(manifest), expression);
});
