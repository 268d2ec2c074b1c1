import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DEFAULT_DELAY_MS, DebounceController, DeferController } from '../src/framework/timers.js';

// A manual clock in place of the window's timers.
function installClock() {
  let now = 0;
  let nextId = 1;
  const timers = new Map<number, { at: number; callback: () => void }>();
  const win = window as unknown as Record<string, unknown>;
  win.setTimeout = (callback: () => void, delay = 0) => {
    const id = nextId++;
    timers.set(id, { at: now + delay, callback });
    return id;
  };
  win.clearTimeout = (id: number) => void timers.delete(id);
  return {
    advance(ms: number) {
      now += ms;
      for (const [id, timer] of [...timers].sort((a, b) => a[1].at - b[1].at)) {
        if (timer.at <= now && timers.delete(id)) timer.callback();
      }
    },
    get pending() {
      return timers.size;
    },
  };
}

function host() {
  const controllers: Array<{ hostDisconnected?: () => void }> = [];
  return {
    addController: (controller: { hostDisconnected?: () => void }) => void controllers.push(controller),
    disconnect: () => controllers.forEach((controller) => controller.hostDisconnected?.()),
  };
}

test('a debounced call runs once, with the last arguments, a delay after the last call', () => {
  const clock = installClock();
  const calls: string[] = [];
  const element = host();
  const search = new DebounceController<[string]>(element as never, { run: (term) => calls.push(term) });
  search.run('a');
  clock.advance(DEFAULT_DELAY_MS - 1);
  search.run('ab');
  clock.advance(DEFAULT_DELAY_MS - 1);
  assert.deepEqual(calls, []);
  clock.advance(1);
  assert.deepEqual(calls, ['ab']);

  search.run('abc');
  element.disconnect();
  clock.advance(DEFAULT_DELAY_MS);
  assert.deepEqual(calls, ['ab'], 'a pending call is dropped when the element is detached');
});

test('deferred callbacks run after their delay unless cleared or detached', () => {
  const clock = installClock();
  const calls: string[] = [];
  const element = host();
  const defer = new DeferController(element as never);
  defer.defer(() => calls.push('now'));
  defer.defer(() => calls.push('later'), 200);
  clock.advance(0);
  assert.deepEqual(calls, ['now']);
  defer.clear();
  clock.advance(200);
  assert.deepEqual(calls, ['now']);

  defer.defer(() => calls.push('detached'), 100);
  element.disconnect();
  clock.advance(100);
  assert.deepEqual(calls, ['now']);
  assert.equal(clock.pending, 0);
});
