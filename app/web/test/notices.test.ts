import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  collectNotices,
  debianCopyrightLicense,
  installedVersion,
  licenseExpression,
  nativeNotices,
  shippedPackageDirs,
  // @ts-expect-error the build tools are plain JavaScript modules
} from '../tools/notices.mjs';

// The tests run from the pages' folder.
const FIXTURES = join(process.cwd(), 'test', 'fixtures', 'notices');
const DOC_DIR = join(FIXTURES, 'doc');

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

test('the licence of a Debian package is the one its machine-readable copyright file gives the whole package', () => {
  const dep5 = (...paragraphs: string[]) =>
    ['Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\nUpstream-Name: x', ...paragraphs].join(
      '\n\n',
    );
  const cases: Array<[string, string, string | null]> = [
    ['the "Files: *" paragraph, not the first one', readFileSync(join(DOC_DIR, 'libexample1', 'copyright'), 'utf8'), 'LGPL-2.1+ and Expat'],
    ['Windows line ends', dep5('Files: *\nCopyright: 2000 A\nLicense: MIT').replaceAll('\n', '\r\n'), 'MIT'],
    ['"*" among other patterns', dep5('Files: src/*\nLicense: GPL-2+', 'Files:\n *\n extra/*\nLicense: BSD-2-clause'), 'BSD-2-clause'],
    ['no paragraph for every file', dep5('Files: src/*\nLicense: GPL-2+', 'License: GPL-2+\n text'), null],
    ['a licence with no short name', dep5('Files: *\nLicense:\n the text itself'), null],
    ['the free form of older packages', readFileSync(join(DOC_DIR, 'libplain0', 'copyright'), 'utf8'), null],
    ['an empty file', '', null],
  ];
  for (const [what, text, license] of cases) assert.equal(debianCopyrightLicense(text), license, what);
});

test('a native package is listed with its installed version, its copyright file, or the licence of our list without one', () => {
  const versions: Record<string, string> = { libexample1: '1.2-3+deb12u1', libplain0: '0.9-1', libgone2: '2.0-1' };
  const packages = [
    { name: 'libexample1', license: 'LGPL-2.1-or-later' },
    { name: 'libplain0', license: 'BSD-3-Clause' },
    { name: 'libgone2', license: 'MIT' },
  ];
  const notices = nativeNotices(packages, { versionOf: (name: string) => versions[name], docDir: DOC_DIR });
  assert.deepEqual(notices, [
    {
      name: 'libexample1',
      version: '1.2-3+deb12u1',
      license: 'LGPL-2.1+ and Expat',
      licenseText: readFileSync(join(DOC_DIR, 'libexample1', 'copyright'), 'utf8'),
    },
    {
      name: 'libplain0',
      version: '0.9-1',
      license: 'BSD-3-Clause',
      licenseText: readFileSync(join(DOC_DIR, 'libplain0', 'copyright'), 'utf8'),
    },
    // Its documentation was left out of the system.
    { name: 'libgone2', version: '2.0-1', license: 'MIT', licenseText: null },
  ]);
});

test('a native package that is not installed stops the build with its name', () => {
  assert.throws(() => installedVersion('vantory-no-such-package'), /vantory-no-such-package/);
});

test('npm packages, native packages and data sets make one list in name order', () => {
  const native = [
    { name: 'libzz1', version: '1', license: 'MIT', licenseText: null },
    { name: 'libaa0', version: '2', license: 'MIT', licenseText: 'text' },
  ];
  const notices = collectNotices(process.cwd(), ['node_modules/lit/index.js'], join(FIXTURES, 'data-sets.json'), native);
  assert.deepEqual(
    notices.map((notice: { name: string }) => notice.name),
    ['example/data-set', 'libaa0', 'libzz1', 'lit', 'Zeta data'],
  );
});
