import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  discover,
  getDiscoveryErrors,
  setPreference,
  type PreferenceKey,
  type Preferences,
  type ProgressEvent,
} from '../src/bridge/commands.js';
import { ShellUnavailableError, onCloseRequested } from '../src/bridge/shell.js';

interface Call {
  command: string;
  args?: object;
}

// A stand-in for the shell's bridge that records calls and answers from a table.
function fakeShell(answers: Record<string, unknown> = {}) {
  const calls: Call[] = [];
  const listeners = new Map<string, (payload: unknown) => void>();
  const channels: Array<(message: unknown) => void> = [];
  window.vantoryShell = {
    invoke: async (command, args) => {
      calls.push({ command, args });
      const answer = answers[command];
      return typeof answer === 'function' ? answer(args) : (answer ?? null);
    },
    channel: (onmessage) => {
      channels.push(onmessage);
      const id = channels.length;
      return { id, toJSON: () => ({ __channel: id }) };
    },
    listen: async (event, handler) => {
      listeners.set(event, handler);
      return async () => void listeners.delete(event);
    },
  };
  return { calls, listeners, channels };
}

test('a preference is saved through the setter named after its key', async () => {
  const { calls } = fakeShell();
  const cases: Array<[PreferenceKey, Preferences[PreferenceKey], string]> = [
    ['minimumConfidence', 180, 'app_preferences_set_preference_minimum_confidence'],
    ['unusedAccountThresholdDays', 356, 'app_preferences_set_preference_unused_account_threshold_days'],
    ['rarelyUsedAccountMaxDifferentDays', 0, 'app_preferences_set_preference_rarely_used_account_max_different_days'],
    ['locale', 'de-AT', 'app_preferences_set_preference_locale'],
    ['advancedMode', true, 'app_preferences_set_preference_advanced_mode'],
  ];
  for (const [key, value] of cases) await setPreference(key, value);
  assert.deepEqual(
    calls,
    cases.map(([, value, command]) => ({ command, args: { value } })),
  );
});

test('a discovery passes a channel that hands every progress message on, in order', async () => {
  const { calls, channels } = fakeShell({ vantory_discover: { accounts: [], unmatched_slices: [] } });
  const seen: ProgressEvent[] = [];
  const answer = await discover([], (event) => seen.push(event));
  assert.deepEqual(answer, { accounts: [], unmatched_slices: [] });
  assert.equal(JSON.stringify(calls[0].args), '{"bootstrappedDataSources":[],"onProgress":{"__channel":1}}');
  channels[0]({ task_type: 'collect', total_tasks: 2, completed_tasks: 1 });
  channels[0]({ task_type: 'collect', total_tasks: 2, completed_tasks: 2 });
  assert.deepEqual(seen.map((event) => event.completed_tasks), [1, 2]);
});

test('the discovery errors arrive as JSON text and are read', async () => {
  fakeShell({ vantory_get_discovery_errors: 'null' });
  assert.equal(await getDiscoveryErrors(), null);
  fakeShell({ vantory_get_discovery_errors: '[{"data_source":{"type":"browser_history","config":{"browser_profiles":[]}},"collect_element_errors":[],"collect_errors":[]}]' });
  assert.equal((await getDiscoveryErrors())?.[0].data_source.type, 'browser_history');
  fakeShell({ vantory_get_discovery_errors: '{' });
  await assert.rejects(getDiscoveryErrors(), SyntaxError);
});

test('a rejection reaches the caller as the command gave it; without the shell, calls reject', async () => {
  fakeShell({ app_preferences_set_preference_locale: () => Promise.reject('Permission denied (os error 13)') });
  await assert.rejects(setPreference('locale', 'de'), (error) => error === 'Permission denied (os error 13)');
  window.vantoryShell = undefined;
  await assert.rejects(setPreference('locale', 'de'), ShellUnavailableError);
});

test('a close request destroys the window unless the handler vetoes it, which the shell is told', async () => {
  for (const [veto, answer] of [
    [false, 'plugin:window|destroy'],
    [true, 'plugin:window|refuse-close'],
  ] as const) {
    const { calls, listeners } = fakeShell();
    await onCloseRequested(() => !veto);
    await listeners.get('vantory://close-requested')?.(null);
    assert.deepEqual(
      calls.map((call) => call.command).filter((command) => command.startsWith('plugin:window|')),
      [answer],
    );
  }
});
