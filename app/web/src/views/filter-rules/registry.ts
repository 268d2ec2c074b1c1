// A flat store of entries under random ids, in insertion order. Entries point
// to each other by references, so every element of the editor can follow its
// own entry and re-render alone when that entry changes.

export interface RegistryUpdateDetail<T> {
  id: string;
  oldValue: T;
  newValue: T;
}

export const REGISTRY_UPDATE_EVENT = 'update';

interface Entry<T> {
  value: T;
  lastChanged: number;
}

function randomId(): string {
  const crypto = globalThis.crypto;
  if (typeof crypto?.randomUUID === 'function') return crypto.randomUUID();
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export class RegistryRef<T extends object> {
  constructor(
    readonly id: string,
    readonly registry: Registry<T>,
  ) {}

  /** The entry's current value; throws when the entry is gone. */
  deref(): T {
    const value = this.registry.get(this.id);
    if (value === undefined) throw new Error(`No entry with the id ${this.id}.`);
    return value;
  }

  get exists(): boolean {
    return this.registry.get(this.id) !== undefined;
  }

  get lastChanged(): number | undefined {
    return this.registry.getLastChanged(this.id);
  }

  /** Changes whenever the entry changes, so a view keyed by it is rebuilt. */
  get cacheKey(): string {
    return `${this.id}:${this.lastChanged}`;
  }
}

export class Registry<T extends object> extends EventTarget {
  private readonly entries = new Map<string, Entry<T>>();
  private lastStamp = 0;

  // Two changes within one millisecond still get distinct stamps: views are
  // keyed by them.
  private stamp(): number {
    this.lastStamp = Math.max(Date.now(), this.lastStamp + 1);
    return this.lastStamp;
  }

  add(value: T): RegistryRef<T> {
    let id = randomId();
    while (this.entries.has(id)) id = randomId();
    this.entries.set(id, { value, lastChanged: this.stamp() });
    return new RegistryRef(id, this);
  }

  /** Merges `fields` into the entry's value and announces the change. */
  update(id: string, fields: Partial<T>): T {
    const entry = this.entries.get(id);
    if (!entry) throw new Error(`Cannot update the entry ${id}: it does not exist.`);
    const oldValue = entry.value;
    const newValue = { ...oldValue, ...fields };
    this.entries.set(id, { value: newValue, lastChanged: this.stamp() });
    this.dispatchEvent(
      new CustomEvent<RegistryUpdateDetail<T>>(REGISTRY_UPDATE_EVENT, { detail: { id, oldValue, newValue } }),
    );
    return newValue;
  }

  delete(id: string): void {
    this.entries.delete(id);
  }

  get(id: string): T | undefined {
    return this.entries.get(id)?.value;
  }

  getLastChanged(id: string): number | undefined {
    return this.entries.get(id)?.lastChanged;
  }

  getRef(id: string): RegistryRef<T> {
    return new RegistryRef(id, this);
  }

  snapshot(): RegistryRef<T>[] {
    return [...this.entries.keys()].map((id) => new RegistryRef(id, this));
  }

  get size(): number {
    return this.entries.size;
  }
}
