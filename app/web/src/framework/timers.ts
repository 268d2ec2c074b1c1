// Reactive controllers for the pages' timers: a debounced call and deferred
// callbacks, both dropped when their element is detached.

import type { ReactiveController, ReactiveControllerHost } from 'lit';

export const DEFAULT_DELAY_MS = 500;

export interface DebounceOptions<A extends unknown[]> {
  run: (...args: A) => void;
  delayMs?: number;
}

/** `run` restarts the timer on every call; when it expires the last call's arguments are passed on. */
export class DebounceController<A extends unknown[]> implements ReactiveController {
  private timer: number | undefined;

  constructor(
    host: ReactiveControllerHost,
    private readonly options: DebounceOptions<A>,
  ) {
    host.addController(this);
  }

  run(...args: A): void {
    this.cancel();
    this.timer = window.setTimeout(() => {
      this.timer = undefined;
      this.options.run(...args);
    }, this.options.delayMs ?? DEFAULT_DELAY_MS);
  }

  cancel(): void {
    if (this.timer !== undefined) {
      window.clearTimeout(this.timer);
      this.timer = undefined;
    }
  }

  get pending(): boolean {
    return this.timer !== undefined;
  }

  hostDisconnected(): void {
    this.cancel();
  }
}

export class DeferController implements ReactiveController {
  private readonly timers = new Set<number>();

  constructor(host: ReactiveControllerHost) {
    host.addController(this);
  }

  defer(callback: () => void, delayMs = 0): void {
    const timer = window.setTimeout(() => {
      this.timers.delete(timer);
      callback();
    }, delayMs);
    this.timers.add(timer);
  }

  clear(): void {
    for (const timer of this.timers) window.clearTimeout(timer);
    this.timers.clear();
  }

  hostDisconnected(): void {
    this.clear();
  }
}
