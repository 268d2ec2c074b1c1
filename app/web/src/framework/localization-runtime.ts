// The pages' language: which catalogue is active, switching it, and the
// locale's number, date and list formats.

import { configureLocalization } from '@lit/localize';
import { FormatterCache, type DateTimeFormatName, type ListFormatName, type NumberFormatName } from './formats.js';
import { matchLanguageTag, normalizeLanguageTag } from './locale-tags.js';

export const SOURCE_LOCALE = 'en';
export const TARGET_LOCALES = ['de'] as const;
export const AVAILABLE_LOCALES = ['de', 'en'] as const;

export type AvailableLocale = (typeof AVAILABLE_LOCALES)[number];

// Each catalogue is a module of its own, loaded only when its language is
// chosen.
const catalogues: Record<(typeof TARGET_LOCALES)[number], () => Promise<{ templates: object }>> = {
  de: () => import('../../generated/locales/de.js'),
};

// The message catalogue can be configured once per page.
let localization: ReturnType<typeof configureLocalization> | undefined;

function messages(): ReturnType<typeof configureLocalization> {
  localization ??= configureLocalization({
    sourceLocale: SOURCE_LOCALE,
    targetLocales: TARGET_LOCALES,
    loadLocale: (locale) => catalogues[locale as keyof typeof catalogues]() as never,
  });
  return localization;
}

/** The available locale that serves a language tag; English when none does. */
export function resolveLocale(tag: string): AvailableLocale {
  return (matchLanguageTag(tag, AVAILABLE_LOCALES) ?? SOURCE_LOCALE) as AvailableLocale;
}

export class LocalizationRuntime {
  readonly sourceLocale = SOURCE_LOCALE;
  readonly targetLocales = TARGET_LOCALES;
  private readonly formatters = new FormatterCache();

  constructor() {
    messages();
  }

  /**
   * Switches to the locale that serves `tag`. Of overlapping switches only the
   * last one asked for takes effect; a catalogue that fails to load leaves the
   * previous language in force and rejects.
   */
  async setLocale(tag: string): Promise<void> {
    const locale = resolveLocale(tag);
    this.formatters.clear();
    await messages().setLocale(locale);
    if (typeof document !== 'undefined' && messages().getLocale() === locale) {
      document.documentElement.lang = locale;
    }
  }

  getLocale(): AvailableLocale {
    return normalizeLanguageTag(messages().getLocale()) as AvailableLocale;
  }

  getAvailableLocales(): ReadonlySet<AvailableLocale> {
    return new Set(AVAILABLE_LOCALES);
  }

  /** The candidate that best fits the active locale, or undefined. */
  matchLocale(candidates: Iterable<string>): string | undefined {
    return matchLanguageTag(this.getLocale(), candidates);
  }

  formatDateTime(value: Date | number, name: DateTimeFormatName = 'long'): string {
    return this.formatters.dateTime(this.getLocale(), name).format(value);
  }

  formatNumber(value: number | bigint, name: NumberFormatName = 'standard'): string {
    return this.formatters.number(this.getLocale(), name).format(value);
  }

  formatList(values: Iterable<string>, name: ListFormatName = 'conjunctionLong'): string {
    return this.formatters.list(this.getLocale(), name).format([...values]);
  }
}
