import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { readConfigFileAndWriteSchema } from '@lit/localize-tools/lib/config.js';
import { RuntimeLitLocalizer } from '@lit/localize-tools/lib/modes/runtime.js';

// The runner starts the tests in the pages' folder.
const config = readConfigFileAndWriteSchema(join(process.cwd(), 'lit-localize.json'));
assert.equal(config.output.mode, 'runtime');
const localizer = new RuntimeLitLocalizer(config as ConstructorParameters<typeof RuntimeLitLocalizer>[0]);

test('every page message has a German translation and the catalogue has no stale entries', () => {
  const { messages, errors } = localizer.extractSourceMessages();
  assert.deepEqual(errors, [], 'the sources could not be analysed');
  assert.ok(messages.length > 0);
  const german = localizer.readTranslationsSync().translations.get('de' as never) ?? [];
  const translated = new Set(german.map((message) => message.name));
  const source = new Set(messages.map((message) => message.name));

  const untranslated = messages.filter((message) => !translated.has(message.name));
  assert.deepEqual(
    untranslated.map((message) => `${message.name}: ${JSON.stringify(message.contents)}`),
    [],
    'messages without a German target in xliff/de.xlf (run lit-localize extract, then translate)',
  );
  const stale = german.filter((message) => !source.has(message.name)).map((message) => message.name);
  assert.deepEqual(stale, [], 'translations whose English source no longer exists');
});

test('every translation keeps the placeholders of its source', () => {
  assert.deepEqual(localizer.validateTranslations().errors, []);
});
