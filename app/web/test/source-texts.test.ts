import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import type { DataSource, Profile } from '../src/bridge/commands.js';
import { LocalizationRuntime } from '../src/framework/localization-runtime.js';
import { profileLabel, sourceCardText } from '../src/sources/source-texts.js';

const runtime = new LocalizationRuntime();

function profile(browser: Profile['browser'], id: string, name: string | null, isDefault = false): Profile {
  return { browser, profile: { name, id, is_default: isDefault } };
}

test('a profile is labelled by its name, else as the default profile, else by its id', async () => {
  await runtime.setLocale('en');
  const cases: Array<[Profile, string]> = [
    [profile('chrome', 'Default', 'Work', true), 'Work'],
    [profile('chrome', 'Default', null, true), 'Default Profile'],
    [profile('firefox', 'abc.default-release', null, false), 'abc.default-release'],
    [profile('chrome', 'Profile 1', '', false), ''],
  ];
  for (const [input, label] of cases) assert.equal(profileLabel(input), label, JSON.stringify(input));
  await runtime.setLocale('de');
  assert.equal(profileLabel(profile('edge', 'Default', null, true)), 'Standardprofil');
});

test('a browser-history card names its distinct browsers and profiles as lists', async () => {
  const source: DataSource = {
    type: 'browser_history',
    config: {
      browser_profiles: [
        profile('chrome', 'Default', null, true),
        profile('chrome', 'Profile 1', 'Work'),
        profile('firefox', 'x1.default', null),
      ],
    },
  };
  await runtime.setLocale('en');
  assert.deepEqual(sourceCardText(source, runtime), {
    title: 'Google Chrome and Mozilla Firefox',
    description: 'Default Profile, Work, and x1.default',
  });
  await runtime.setLocale('de');
  assert.deepEqual(sourceCardText(source, runtime), {
    title: 'Google Chrome und Mozilla Firefox',
    description: 'Standardprofil, Work und x1.default',
  });
});

test('e-mail and password-manager cards show their server or export file', async () => {
  await runtime.setLocale('en');
  const email: DataSource = {
    type: 'email_inbox',
    config: {
      imap_config: { host: 'imap.example.org', port: 993, username: 'me@example.org', password: 'secret', tls_mode: 'tls_implicit' },
      include_trash: false,
      use_llm: false,
    },
  };
  assert.deepEqual(sourceCardText(email, runtime), { title: 'imap.example.org', description: 'me@example.org' });
  const exportFile: DataSource = {
    type: 'password_manager',
    config: { export_file: { type: 'keepass_xc', details: { path: '/home/me/export.csv' } }, delete_afterwards: true },
  };
  assert.deepEqual(sourceCardText(exportFile, runtime), { title: 'KeePassXC', description: '/home/me/export.csv' });
});
