// The named formatting option sets of the pages and a cache of the
// formatters built from them, one per set and locale.

export const DATE_TIME_FORMATS = {
  long: { year: 'numeric', month: 'long', day: 'numeric', hour: '2-digit', minute: '2-digit' },
} as const satisfies Record<string, Intl.DateTimeFormatOptions>;

export const NUMBER_FORMATS = {
  standard: { style: 'decimal', useGrouping: true },
} as const satisfies Record<string, Intl.NumberFormatOptions>;

export const LIST_FORMATS = {
  conjunctionLong: { style: 'long', type: 'conjunction' },
} as const satisfies Record<string, Intl.ListFormatOptions>;

export type DateTimeFormatName = keyof typeof DATE_TIME_FORMATS;
export type NumberFormatName = keyof typeof NUMBER_FORMATS;
export type ListFormatName = keyof typeof LIST_FORMATS;

/**
 * Formatters are costly to build and the result view formats thousands of
 * values, so each one is built once per option set; the cache empties itself
 * when asked for another locale than it holds.
 */
export class FormatterCache {
  private locale: string | undefined;
  private readonly formatters = new Map<string, Intl.DateTimeFormat | Intl.NumberFormat | Intl.ListFormat>();

  dateTime(locale: string, name: DateTimeFormatName): Intl.DateTimeFormat {
    return this.get(locale, `dateTime:${name}`, () => new Intl.DateTimeFormat(locale, DATE_TIME_FORMATS[name]));
  }

  number(locale: string, name: NumberFormatName): Intl.NumberFormat {
    return this.get(locale, `number:${name}`, () => new Intl.NumberFormat(locale, NUMBER_FORMATS[name]));
  }

  list(locale: string, name: ListFormatName): Intl.ListFormat {
    return this.get(locale, `list:${name}`, () => new Intl.ListFormat(locale, LIST_FORMATS[name]));
  }

  clear(): void {
    this.formatters.clear();
    this.locale = undefined;
  }

  get size(): number {
    return this.formatters.size;
  }

  private get<T extends Intl.DateTimeFormat | Intl.NumberFormat | Intl.ListFormat>(
    locale: string,
    key: string,
    build: () => T,
  ): T {
    if (locale !== this.locale) {
      this.clear();
      this.locale = locale;
    }
    let formatter = this.formatters.get(key);
    if (!formatter) {
      formatter = build();
      this.formatters.set(key, formatter);
    }
    return formatter as T;
  }
}
