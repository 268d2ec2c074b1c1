import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { LocalizationRuntime } from '../src/framework/localization-runtime.js';
import {
  CommandError,
  UnexpectedError,
  formatMessage,
  isPageError,
  toPageError,
  withPageError,
  type LocalizedError,
  type PageErrorKind,
} from '../src/errors/page-error.js';

const runtime = new LocalizationRuntime();

const R =
  'Re-export your passwords from the password manager and try again. Make sure to delete your old export files to avoid confusion.';
const UNEXPECTED = 'An unexpected error occured.';

const profile = (name: string | null, id = 'Default', isDefault = true) => ({
  browser: 'chrome',
  profile: { name, id, is_default: isDefault },
});

const sqliteAccess = (inner: object) => ({
  type: 'data_source_browser_history',
  details: {
    type: 'access_history',
    details: { reason: { type: 'chrome', details: { type: 'sqlite', details: inner } }, profile: profile('Work') },
  },
});

const estimate = (reason: object) => ({ type: 'estimate_task_size', details: { source_id: 3, reason } });
const element = (reason: object) => ({ source_id: 2, reason });
const collect = (reason: object) => ({ type: 'collection', details: { source_id: 1, reason } });
const email = (details: object) => ({ type: 'data_source_email_inbox', details });
const passwords = (details: object) => ({ type: 'data_source_password_manager', details });
const browser = (details: object) => ({ type: 'data_source_browser_history', details });

test('the outline writes one line per property or element, nested values two spaces further in', () => {
  assert.equal(formatMessage({ first: { count: 1 }, second: [2, { inner: 'x' }] }), 'first:\n  count: 1\nsecond:\n  - 2\n  - inner: x');
  assert.equal(formatMessage({ type: 'io', details: 'Broken pipe' }), 'type: io\ndetails: Broken pipe');
  assert.equal(formatMessage([[1, 2], 'a']), '- - 1\n  - 2\n- a');
  assert.equal(formatMessage(null), 'null');
  assert.equal(formatMessage('Invalid file path selected'), 'Invalid file path selected');
  assert.equal(formatMessage(new SyntaxError('Unexpected end of JSON input')), '', 'a script error has no own properties');
});

test('a rejection becomes a command error only when a kind is given and it is a plain record', () => {
  const record = { type: 'data_source_password_manager', details: { type: 'unknown_format' } };
  const cases: Array<[PageErrorKind | undefined, unknown, 'CommandError' | 'UnexpectedError', string]> = [
    ['data_source_bootstrap', record, 'CommandError', `An error occured: ${JSON.stringify(record)}`],
    [undefined, record, 'UnexpectedError', 'type: data_source_password_manager\ndetails:\n  type: unknown_format'],
    ['data_source_bootstrap', 'Invalid file path selected', 'UnexpectedError', 'Invalid file path selected'],
    ['data_source_bootstrap', [record], 'UnexpectedError', '- type: data_source_password_manager\n  details:\n    type: unknown_format'],
    ['data_source_bootstrap', new TypeError('x'), 'UnexpectedError', ''],
    ['data_source_bootstrap', { [Symbol('s')]: 1, type: 'x' }, 'UnexpectedError', 'type: x'],
    ['vantory_discover', null, 'UnexpectedError', 'null'],
  ];
  for (const [kind, rejection, name, message] of cases) {
    const error = toPageError(kind, rejection);
    assert.equal(error.name, name, JSON.stringify(rejection));
    assert.equal(error.message, message);
    assert.ok(isPageError(error));
  }
  const already = new UnexpectedError('x');
  assert.equal(toPageError('vantory_discover', already), already, 'a page error stays as it is');
  assert.equal(isPageError(new Error('x')), false);
});

test('a wrapped call rejects with a page error of its kind', async () => {
  const failing = () => Promise.reject({ type: 'firefox', details: { type: 'missing_profiles_database' } });
  await assert.rejects(withPageError('data_source_browser_history_get_profiles', failing), (error) => {
    assert.ok(error instanceof CommandError);
    assert.equal(error.type, 'data_source_browser_history_get_profiles');
    return true;
  });
  await assert.rejects(withPageError(undefined, failing), UnexpectedError);
  assert.equal(await withPageError(undefined, async () => 7), 7);
});

test('every kind of native error record reads as message, resolution and details', async () => {
  await runtime.setLocale('en');
  const cases: Array<[PageErrorKind, object, LocalizedError]> = [
    // Password manager
    ['data_source_bootstrap', passwords({ type: 'unknown_format' }), { message: 'The password manager export format is unknown.', resolution: R }],
    [
      'data_source_bootstrap',
      passwords({
        type: 'mismatched_format',
        details: { expected: { type: 'apple_passwords', details: '/a.csv' }, found: { type: 'keepass_xc', details: '/a.csv' } },
      }),
      {
        message: 'The password manager export format is invalid.',
        resolution: R,
        details: 'The format KeePassXC does not match the expected format Apple Passwords.',
      },
    ],
    [
      'vantory_discover',
      estimate(passwords({ type: 'parse_file', details: { type: 'apple_passwords', details: { type: 'not_found', details: 'No such file or directory (os error 2)' } } })),
      {
        message: 'The Apple Passwords export file was not found.',
        resolution: 'Ensure the file still exists at the specified location.',
        details: 'No such file or directory (os error 2)',
      },
    ],
    [
      'vantory_collect',
      collect(passwords({ type: 'parse_file', details: { type: 'keepass_xc', details: { type: 'permission_denied', details: 'Permission denied (os error 13)' } } })),
      { message: 'Permission to read the KeePassXC export file was denied.', details: 'Permission denied (os error 13)' },
    ],
    [
      'vantory_collect',
      collect(passwords({ type: 'parse_file', details: { type: 'delete_file', details: 'Read-only file system (os error 30)' } })),
      {
        message: 'The password manager export file could not be deleted after parsing.',
        resolution: 'Ensure the file is not in use by another application or delete the file manually.',
        details: 'Read-only file system (os error 30)',
      },
    ],
    [
      'vantory_collect',
      collect(passwords({ type: 'join' })),
      { message: 'An error occurred while combining password manager data.', details: 'Could not join parsing thread.' },
    ],
    [
      'vantory_collect_element',
      element(passwords({ type: 'parse_element', details: { type: 'keepass_xc', details: { type: 'invalid_url', details: { element_title: 'Bank', reason: 'relative URL without a base' } } } })),
      { message: 'The password entry "Bank" in the KeePassXC export has an invalid URL.', details: 'relative URL without a base' },
    ],
    [
      'vantory_collect_element',
      element(passwords({ type: 'parse_element', details: { type: 'apple_passwords', details: { type: 'missing_title' } } })),
      { message: 'A password entry in the Apple Passwords export is missing a title.' },
    ],
    [
      'vantory_collect_element',
      element(passwords({ type: 'parse_element', details: { type: 'keepass_xc', details: { type: 'record_too_long', details: { line: 1204 } } } })),
      { message: 'A password entry in the KeePassXC export starting at line 1204 is too long to read and was skipped.' },
    ],
    [
      'vantory_collect_element',
      element(passwords({ type: 'no_service_hint', details: { identity: null } })),
      {
        message: 'A password entry is missing information and could not be processed.',
        details: 'No service information is available for this entry.',
      },
    ],
    [
      'vantory_collect_element',
      element(passwords({ type: 'no_service_hint', details: { identity: 'me@example.org' } })),
      {
        message: 'A password entry for me\\@example\\.org is missing information and could not be processed.',
        details: 'No service information is available for this entry.',
      },
    ],
    // E-mail inbox
    [
      'data_source_bootstrap',
      email({ type: 'imap_connect', details: { type: 'address_not_resolved', details: { address: 'imap.example.org:993', reason: null } } }),
      {
        message: 'Could not resolve the server address "imap\\.example\\.org\\:993".',
        resolution: 'Is the server address correct and are you connected to the internet?',
      },
    ],
    [
      'data_source_bootstrap',
      email({ type: 'imap_connect', details: { type: 'invalid_credentials' } }),
      {
        message: 'The provided credentials are invalid.',
        resolution:
          'Verify your username and password are correct. You may need to use an app-specific password if two-factor authentication is enabled.',
      },
    ],
    [
      'data_source_bootstrap',
      email({ type: 'imap_connect', details: { type: 'missing_greeting', details: 'Connection reset by peer (os error 104)' } }),
      { message: 'The server did not reply as expected.', details: 'No greeting was received from the server: Connection reset by peer (os error 104)' },
    ],
    [
      'data_source_bootstrap',
      email({ type: 'imap_logout', details: { type: 'imap_protocol', details: { type: 'closed' } } }),
      { message: 'An error occurred while disconnecting from the server.', details: 'The connection to the server was closed.' },
    ],
    [
      'vantory_discover',
      estimate(email({ type: 'count', details: { type: 'command', details: { command: 'EXAMINE INBOX', reason: 'No Response: denied' } } })),
      { message: 'Failed to count emails in a mailbox.', details: 'A server action failed.' },
    ],
    [
      'vantory_discover',
      estimate(email({ type: 'imap_connect', details: { type: 'imap_protocol', details: { type: 'command', details: { command: 'LOGIN', reason: 'Bad Response: x' } } } })),
      { message: 'A server action failed.', details: 'Command "LOGIN" failed: Bad Response: x' },
    ],
    [
      'vantory_collect',
      collect(email({ type: 'fetch', details: { type: 'closed' } })),
      { message: 'Failed to get emails from the server.', details: 'The connection to the server was closed.' },
    ],
    [
      'vantory_collect_element',
      element(email({ type: 'process_message', details: { type: 'extract_slice', details: { uid: 17, reason: { type: 'missing_header', details: 'Date' } } } })),
      {
        message: 'Failed to extract email from a message.',
        details: 'Failed to parse message with id 17: The email message is missing a required header',
      },
    ],
    [
      'vantory_collect_element',
      element(email({ type: 'no_body', details: 42 })),
      {
        message: 'An email message has no content.',
        resolution: 'The email with id 42 will be skipped as it has no content to process.',
      },
    ],
    [
      'vantory_collect_element',
      element(email({ type: 'llm_not_available', details: 'device_not_eligible' })),
      {
        message: 'Apple Intelligence is not available on this device.',
        resolution: 'Did you enable Apple Intelligence on your device?',
        details: 'The foundation models framework returned a device not eligible error.',
      },
    ],
    [
      'vantory_collect_element',
      element(email({ type: 'llm', details: { type: 'llm', details: { type: 'generation', details: 'model busy' } } })),
      {
        message: 'The LLM failed to generate a classification.',
        resolution: 'This may be due to a model issue. Try running the discovery again.',
        details: 'model busy',
      },
    ],
    // Browser history
    [
      'data_source_bootstrap',
      sqliteAccess({ type: 'lock_safe', details: { type: 'permission_denied' } }),
      { message: 'Permission to access Google Chrome for profile Work was denied.' },
    ],
    [
      'data_source_bootstrap',
      sqliteAccess({ type: 'lock_safe', details: { type: 'io', details: 'Disk quota exceeded (os error 122)' } }),
      { message: 'An error occurred while accessing Google Chrome data.', details: 'Disk quota exceeded (os error 122)' },
    ],
    [
      'data_source_bootstrap',
      sqliteAccess({ type: 'lock_safe', details: { type: 'missing_file_name' } }),
      { message: 'The data for Google Chrome is malformed.', details: 'The SQLite file path did not contain a file name.' },
    ],
    [
      'data_source_bootstrap',
      sqliteAccess({ type: 'sqlite_failure', details: 'database is locked' }),
      {
        message: 'An error occurred while accessing Google Chrome data for profile Work.',
        resolution: 'Please ensure the browser is not running and try again.',
        details: 'database is locked',
      },
    ],
    [
      'data_source_bootstrap',
      browser({ type: 'access_history', details: { reason: { type: 'firefox', details: { type: 'missing_home_directory' } }, profile: profile(null) } }),
      { message: 'Your home directory could not be found.', resolution: 'Please ensure your system is set up correctly.' },
    ],
    [
      'vantory_collect',
      { type: 'join', details: { source_id: 4, reason: 'task panicked' } },
      { message: 'An error occurred while collecting values.', details: 'Could not join data source thread.' },
    ],
    [
      'vantory_collect',
      collect(browser({ type: 'join' })),
      { message: 'An error occurred while combining browser data.', details: 'Could not join collection threads.' },
    ],
    [
      'vantory_collect_element',
      element(browser({ type: 'url_without_domain', details: { url: 'http://10.0.0.1/', profile: profile(null, 'Profile 2', false) } })),
      { message: 'Google Chrome History URL http\\:\\/\\/10\\.0\\.0\\.1\\/ for profile Profile 2 does not contain a valid domain.' },
    ],
    [
      'data_source_browser_history_get_profiles',
      { type: 'firefox', details: { type: 'missing_profiles_database' } },
      { message: 'Your browser profiles database could not be found.', resolution: 'Please ensure your browser is installed correctly.' },
    ],
    [
      'data_source_browser_history_get_profiles',
      { type: 'edge', details: { type: 'json', details: 'expected value at line 1 column 1' } },
      { message: 'An error occurred while accessing Microsoft Edge data.', details: 'expected value at line 1 column 1' },
    ],
    [
      'data_source_browser_history_get_profiles',
      { type: 'chromium', details: { type: 'permission_denied' } },
      { message: 'Permission to access Chromium was denied.' },
    ],
  ];
  for (const [kind, record, expected] of cases) {
    assert.deepEqual(new CommandError(kind, record as never).localize(), expected, JSON.stringify(record));
  }
});

test('values are escaped for Markdown, but written as they are in plain text and in details', async () => {
  await runtime.setLocale('en');
  const error = new CommandError(
    'vantory_collect_element',
    element(passwords({ type: 'parse_element', details: { type: 'keepass_xc', details: { type: 'invalid_url', details: { element_title: '*My* [bank](x)', reason: '<b>bad</b>' } } } })),
  );
  assert.equal(error.localize().message, 'The password entry "\\*My\\* \\[bank\\]\\(x\\)" in the KeePassXC export has an invalid URL.');
  assert.equal(error.localize().details, '<b>bad</b>');
  assert.equal(error.localize('text').message, 'The password entry "*My* [bank](x)" in the KeePassXC export has an invalid URL.');
});

test('a record of unknown shape, and an availability that is no error, read as unexpected with their outline', async () => {
  await runtime.setLocale('en');
  const warn = console.warn;
  console.warn = () => {};
  try {
    const cases: Array<[PageErrorKind, object, string]> = [
      ['data_source_bootstrap', { type: 'data_source_carrier_pigeon' }, 'type: data_source_carrier_pigeon'],
      ['vantory_discover', { type: 'estimate_task_size' }, 'type: estimate_task_size'],
      [
        'vantory_collect_element',
        element(email({ type: 'llm_not_available', details: 'available' })),
        'source_id: 2\nreason:\n  type: data_source_email_inbox\n  details:\n    type: llm_not_available\n    details: available',
      ],
    ];
    for (const [kind, record, outline] of cases) {
      assert.deepEqual(new CommandError(kind, record as never).localize(), { message: UNEXPECTED, details: outline });
    }
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(new UnexpectedError('Refusing to open non-HTTPS URL').localize(), {
    message: UNEXPECTED,
    details: 'Refusing to open non-HTTPS URL',
  });
  assert.deepEqual(toPageError(undefined, new SyntaxError('bad')).localize(), { message: UNEXPECTED });
});

test('messages follow the active language, values in the translation\'s own order', async () => {
  await runtime.setLocale('de');
  try {
    const error = new CommandError(
      'vantory_collect_element',
      element(passwords({ type: 'parse_element', details: { type: 'keepass_xc', details: { type: 'missing_last_modified', details: { element_title: 'Bank' } } } })),
    );
    assert.equal(error.localize().message, 'Der Passwort-Eintrag „Bank“ im KeePassXC-Export fehlt ein Änderungsdatum.');
    assert.equal(new UnexpectedError('x').localize().message, 'Ein unerwarteter Fehler ist aufgetreten.');
  } finally {
    await runtime.setLocale('en');
  }
});
