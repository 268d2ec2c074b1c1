// One preference as a card changes it: the value chosen and not yet
// confirmed, sending it, and waiting until the record every page keeps shows
// it. A rejected change ends the wait at once and is kept as the card's error.

import { deepEquals } from '@lit/task/deep-equals.js';
import type { PreferenceKey, Preferences } from '../../bridge/commands.js';
import { ElementError } from '../../framework/required.js';

export type SendPreference = <K extends PreferenceKey>(key: K, value: Preferences[K]) => Promise<unknown>;

export class PreferenceSync<K extends PreferenceKey> {
  private pending: { value: Preferences[K] } | undefined;
  private finalizeUpdate: ((record: Preferences) => void) | undefined;
  /** The failure of the last change sent, until the next value is chosen. */
  error: unknown;

  constructor(
    readonly identifier: K,
    private readonly send: SendPreference,
    private readonly changed: () => void,
  ) {}

  /** The chosen value while one is pending, else the record's. */
  valueIn(record: Preferences): Preferences[K] {
    return this.pending ? this.pending.value : record[this.identifier];
  }

  get hasChanged(): boolean {
    return this.pending !== undefined;
  }

  get isLoading(): boolean {
    return this.finalizeUpdate !== undefined;
  }

  /** Chooses a value; choosing the record's own value leaves nothing pending. */
  write(record: Preferences, value: Preferences[K]): void {
    if (this.isLoading) throw new ElementError('Cannot update the value while a sync is in progress.');
    this.pending = deepEquals(value, record[this.identifier]) ? undefined : { value };
    this.error = undefined;
    this.changed();
  }

  /** Sends the value shown; settles once a record shows it, or once the change was refused. */
  sync(record: Preferences): Promise<void> {
    if (this.isLoading) throw new ElementError('Cannot sync the value while another sync is already in progress.');
    const value = this.valueIn(record);
    return new Promise<void>((resolve) => {
      const finalize = (current: Preferences) => {
        if (!deepEquals(current[this.identifier], value)) return;
        this.end(finalize);
        resolve();
      };
      this.finalizeUpdate = finalize;
      this.error = undefined;
      this.changed();
      this.send(this.identifier, value).catch((error: unknown) => {
        // No record with the value will come: the card shows the record's
        // value again, and why it could not be changed.
        if (this.finalizeUpdate !== finalize) return;
        this.end(finalize);
        this.error = error;
        this.changed();
        resolve();
      });
    });
  }

  /** Checks a record against the value being sent; run before every render. */
  finalize(record: Preferences): void {
    this.finalizeUpdate?.(record);
  }

  private end(finalize: (record: Preferences) => void) {
    if (this.finalizeUpdate !== finalize) return;
    this.finalizeUpdate = undefined;
    this.pending = undefined;
    this.changed();
  }
}

/** The flag shown beside a language: "en" shows Great Britain's, other tags their own letters'. */
export function languageFlag(tag: string): string {
  const region = tag.split('-')[0].toUpperCase();
  const letters = region === 'EN' ? 'GB' : region;
  return [...letters].map((letter) => String.fromCodePoint(127462 + letter.charCodeAt(0) - 65)).join('');
}

/** A language's name in that language itself ("Deutsch", "English"). */
export function ownLanguageName(tag: string): string {
  try {
    const name = new Intl.DisplayNames([tag], { type: 'language' }).of(tag) ?? tag;
    return name.charAt(0).toLocaleUpperCase(tag) + name.slice(1);
  } catch {
    return tag;
  }
}
