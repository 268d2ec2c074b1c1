import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import type { PreferenceKey, Preferences } from '../src/bridge/commands.js';
import { stopLabelRows } from '../src/ui/ui-input-range.js';
import { PreferenceSync, languageFlag } from '../src/views/preferences/preference-sync.js';

const RECORD: Preferences = {
  minimumConfidence: 100,
  unusedAccountThresholdDays: 356,
  rarelyUsedAccountMaxDifferentDays: 3,
  locale: 'en',
  advancedMode: false,
};

function sender() {
  const sent: Array<[PreferenceKey, unknown]> = [];
  let reject: ((error: unknown) => void) | undefined;
  const send = <K extends PreferenceKey>(key: K, value: Preferences[K]) => {
    sent.push([key, value]);
    return new Promise<unknown>((_resolve, fail) => (reject = fail));
  };
  return { sent, send, reject: (error: unknown) => reject!(error) };
}

test('a card sends its value and waits until a record shows it', async () => {
  const { sent, send } = sender();
  const card = new PreferenceSync('minimumConfidence', send, () => {});
  card.write(RECORD, 180);
  assert.equal(card.valueIn(RECORD), 180);
  assert.ok(card.hasChanged);
  let done = false;
  const syncing = card.sync(RECORD).then(() => (done = true));
  assert.deepEqual(sent, [['minimumConfidence', 180]]);
  assert.ok(card.isLoading);
  assert.throws(() => card.write(RECORD, 200), /Cannot update the value while a sync is in progress\./);
  assert.throws(() => card.sync(RECORD), /Cannot sync the value while another sync is already in progress\./);

  // A record of another change leaves it waiting; the one with the value ends it.
  card.finalize({ ...RECORD, locale: 'de' });
  assert.ok(card.isLoading);
  card.finalize({ ...RECORD, minimumConfidence: 180 });
  await syncing;
  assert.ok(done);
  assert.ok(!card.isLoading && !card.hasChanged);
  assert.equal(card.valueIn({ ...RECORD, minimumConfidence: 180 }), 180);
});

test('choosing the stored value again leaves nothing pending, and is sent once when synced', async () => {
  const { sent, send } = sender();
  const card = new PreferenceSync('unusedAccountThresholdDays', send, () => {});
  card.write(RECORD, 90);
  card.write(RECORD, 356);
  assert.ok(!card.hasChanged);
  const syncing = card.sync(RECORD);
  card.finalize(RECORD);
  await syncing;
  assert.deepEqual(sent, [['unusedAccountThresholdDays', 356]]);
  assert.ok(!card.isLoading);
});

test('a refused change ends the wait, drops the chosen value and keeps the failure', async () => {
  const { send, reject } = sender();
  let changes = 0;
  const card = new PreferenceSync('advancedMode', send, () => changes++);
  card.write(RECORD, true);
  const syncing = card.sync(RECORD);
  reject('Read-only file system (os error 30)');
  await syncing;
  assert.ok(!card.isLoading && !card.hasChanged);
  assert.equal(card.valueIn(RECORD), false);
  assert.equal(card.error, 'Read-only file system (os error 30)');
  assert.ok(changes >= 3, 'the card re-renders at each step');

  // The next choice clears the failure.
  card.write(RECORD, true);
  assert.equal(card.error, undefined);
});

test('a late refusal after the record already showed the value changes nothing', async () => {
  const { send, reject } = sender();
  const card = new PreferenceSync('locale', send, () => {});
  card.write(RECORD, 'de');
  const syncing = card.sync(RECORD);
  card.finalize({ ...RECORD, locale: 'de' });
  await syncing;
  reject('the event could not be sent');
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.equal(card.error, undefined);
});

test('languages show the flag of their first subtag, English that of Great Britain', () => {
  assert.equal(languageFlag('de'), '\u{1F1E9}\u{1F1EA}');
  assert.equal(languageFlag('en'), '\u{1F1EC}\u{1F1E7}');
  assert.equal(languageFlag('fr-CA'), '\u{1F1EB}\u{1F1F7}');
});

test('stop labels share a row while they keep clear of each other, and move below when crowded', () => {
  const at = (...spans: Array<[number, number]>) => spans.map(([left, right]) => ({ left, right }));
  // Short labels side by side stay on one row.
  assert.deepEqual(stopLabelRows(at([0, 60], [100, 160], [300, 360])), [0, 0, 0]);
  // Long labels close together: each goes to the first row where it fits.
  assert.deepEqual(stopLabelRows(at([0, 120], [110, 250], [300, 430], [380, 520], [480, 525])), [0, 1, 0, 1, 0]);
  assert.deepEqual(stopLabelRows(at([0, 300], [10, 300], [20, 300])), [0, 1, 2]);
  // The gap counts: touching labels do not share a row.
  assert.deepEqual(stopLabelRows(at([0, 100], [104, 200])), [0, 1]);
});
