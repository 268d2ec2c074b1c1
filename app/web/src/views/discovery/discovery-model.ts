// The results of a discovery as the results view works with them: one
// element per account and per service visited without an identifiable
// account, their order, search, the confidence threshold and what it hides,
// and the usage badges.

import { msg, str } from '@lit/localize';
import type {
  AccountUsageStatus,
  AccountValue,
  ConfidentAccountValue,
  Discovery,
  RarelyUsedStatus,
  Service,
  ServiceLocalization,
  UnusedDuration,
} from '../../bridge/commands.js';
import type { IconName } from '../../ui/icons.js';

/** An account, or a service seen without an account ("slice"); identified by type and index. */
export interface AccountElement {
  type: 'account' | 'slice';
  /** Position in the result's accounts or unmatched slices. */
  index: number;
  identifier: ConfidentAccountValue<string> | null;
  emails: ConfidentAccountValue<string>[];
  usernames: ConfidentAccountValue<string>[];
  service: AccountValue<Service>;
  last_used: ConfidentAccountValue<number> | null;
  usage_status: AccountUsageStatus | null;
  highest_confidence: number;
}

export function buildElements(discovery: Discovery): AccountElement[] {
  const accounts = discovery.accounts.map(
    (account, index): AccountElement => ({
      type: 'account',
      index,
      identifier: account.identifier ?? null,
      emails: account.emails,
      usernames: account.usernames,
      service: account.service,
      last_used: account.last_used ?? null,
      usage_status: account.usage_status ?? null,
      highest_confidence: account.highest_confidence,
    }),
  );
  const slices = discovery.unmatched_slices.map(
    (slice, index): AccountElement => ({
      type: 'slice',
      index,
      identifier: null,
      emails: [],
      usernames: [],
      service: { value: slice.service, sources: slice.sources },
      last_used: null,
      usage_status: null,
      highest_confidence: 0,
    }),
  );
  return [...accounts, ...slices];
}

export function isSameElement(a: AccountElement | undefined, b: AccountElement | undefined): boolean {
  return a !== undefined && b !== undefined && a.type === b.type && a.index === b.index;
}

/** The confidence below which values are hidden: none while hidden values are shown. */
export function confidenceThreshold(minimumConfidence: number, showHiddenValues: boolean): number {
  return showHiddenValues ? 0 : minimumConfidence;
}

// --- Usage --------------------------------------------------------------------

export type VisibleUsageStatus =
  | { type: 'unknown' }
  | { type: 'unused'; value: UnusedDuration }
  | { type: 'rarely_used'; value: RarelyUsedStatus };

/** The usage worth a badge under the threshold: unknown without any, else unused before rarely used. */
export function visibleUsageStatus(usage: AccountUsageStatus | null, threshold: number): VisibleUsageStatus | undefined {
  if (!usage) return { type: 'unknown' };
  if (usage.unused && usage.unused.confidence >= threshold) return { type: 'unused', value: usage.unused.value };
  if (usage.rarely_used && usage.rarely_used.confidence >= threshold) {
    return { type: 'rarely_used', value: usage.rarely_used.value };
  }
  return undefined;
}

/** Whether the threshold hides part of what is known about the usage. */
export function isUsageUncertain(usage: AccountUsageStatus | null, threshold: number): boolean {
  if (!usage) return false;
  if (usage.unused && usage.rarely_used && usage.highest_confidence < threshold) return true;
  return usage.unused !== null && usage.unused !== undefined && usage.unused.confidence < threshold;
}

const USAGE_RANK: Record<VisibleUsageStatus['type'], number> = { unused: 3, rarely_used: 2, unknown: 1 };

function usageRank(status: VisibleUsageStatus | undefined): number {
  return status ? USAGE_RANK[status.type] : 0;
}

/**
 * Accounts worth attention first: unused, then rarely used, then those of
 * unknown usage; the longer unused first; by identifier only when not both
 * have a last use. Stable: equal ones keep the answer's order.
 */
export function sortElements(
  elements: readonly AccountElement[],
  threshold: number,
  compareText: (a: string, b: string) => number = new Intl.Collator().compare,
): AccountElement[] {
  const keyed = elements.map((element) => ({
    element,
    rank: usageRank(visibleUsageStatus(element.usage_status, threshold)),
    lastUsed: element.last_used?.value,
    identifier: element.identifier?.value ?? '',
  }));
  keyed.sort((a, b) => {
    if (a.rank !== b.rank) return b.rank - a.rank;
    if (a.lastUsed !== undefined && b.lastUsed !== undefined) return a.lastUsed - b.lastUsed;
    return compareText(a.identifier, b.identifier);
  });
  return keyed.map(({ element }) => element);
}

// --- Search and threshold -----------------------------------------------------

// Identifiers in lower case, made once per element: a search reads them all.
const lowerIdentifiers = new WeakMap<AccountElement, string>();

function lowerIdentifier(element: AccountElement, identifier: ConfidentAccountValue<string>): string {
  let lower = lowerIdentifiers.get(element);
  if (lower === undefined) {
    lower = identifier.value.toLowerCase();
    lowerIdentifiers.set(element, lower);
  }
  return lower;
}

/**
 * The elements whose service name, or whose identifier above the threshold,
 * contains the term (trimmed, without regard to case). `lowerServiceName`
 * gives the name in lower case: a search reads every element's, so the
 * caller keeps them.
 */
export function searchElements(
  elements: readonly AccountElement[],
  term: string,
  threshold: number,
  lowerServiceName: (element: AccountElement) => string,
): AccountElement[] {
  const needle = term.trim().toLowerCase();
  if (needle === '') return [...elements];
  return elements.filter((element) => {
    if (lowerServiceName(element).includes(needle)) return true;
    const identifier = element.identifier;
    return identifier !== null && identifier.confidence >= threshold && lowerIdentifier(element, identifier).includes(needle);
  });
}

export function visibleElements(
  searched: readonly AccountElement[],
  minimumConfidence: number,
  showHiddenValues: boolean,
): AccountElement[] {
  return showHiddenValues ? [...searched] : searched.filter((element) => element.highest_confidence >= minimumConfidence);
}

/** Elements of which the minimum confidence hides anything. */
export function hiddenCount(searched: readonly AccountElement[], minimumConfidence: number): number {
  return searched.filter(
    (element) =>
      element.highest_confidence < minimumConfidence ||
      (element.identifier !== null && element.identifier.confidence < minimumConfidence) ||
      isUsageUncertain(element.usage_status, minimumConfidence),
  ).length;
}

/** Values of one element that the minimum confidence hides in its details. */
export function detailsHiddenCount(element: AccountElement, minimumConfidence: number): number {
  const below = (value: { confidence: number }) => value.confidence < minimumConfidence;
  return (
    element.emails.filter(below).length +
    element.usernames.filter(below).length +
    (element.last_used && below(element.last_used) ? 1 : 0) +
    (isUsageUncertain(element.usage_status, minimumConfidence) ? 1 : 0)
  );
}

// --- Texts --------------------------------------------------------------------

/** A service text in the active language: the best-matching localised entry, else the default. */
export function localizeServiceText(
  text: ServiceLocalization,
  matchLocale: (candidates: Iterable<string>) => string | undefined,
): string {
  if (typeof text === 'string') return text;
  const tags = Object.keys(text.localized ?? {});
  const match = matchLocale(tags);
  if (match !== undefined) {
    const tag = tags.find((candidate) => candidate.toLowerCase() === match.toLowerCase());
    if (tag !== undefined) return text.localized[tag];
  }
  return text.default;
}

/** The letter of a service's icon: the first character of its name, "?" for none. */
export function serviceInitial(name: string): string {
  const [first] = name.trim();
  return first ?? '?';
}

/** The time since last use: its parts that are not zero, "0d" when all are. */
export function unusedDurationText({ years, months, days }: UnusedDuration): string {
  if (years && months && days) return msg(str`${years}y ${months}m ${days}d`);
  if (years && months) return msg(str`${years}y ${months}m`);
  if (years && days) return msg(str`${years}y ${days}d`);
  if (months && days) return msg(str`${months}m ${days}d`);
  if (years) return msg(str`${years}y`);
  if (months) return msg(str`${months}m`);
  return msg(str`${days}d`);
}

export interface Badge {
  color: string;
  icon: IconName;
  text: string;
  explanation: string;
}

export function badgeOf(status: VisibleUsageStatus): Badge {
  switch (status.type) {
    case 'unknown':
      return {
        color: 'var(--ui-color-secondary)',
        icon: 'calendarOff',
        text: msg('Missing'),
        explanation: msg('We could not determine when you last used this account.'),
      };
    case 'rarely_used': {
      const days = status.value.different_days;
      return {
        color: 'var(--ui-color-warning)',
        icon: 'hammer',
        text: days === 1 ? msg(str`${days} time`) : msg(str`${days} times`),
        explanation:
          days === 1
            ? msg('You have used this account only on a single day. You might want to consider if you still need it.')
            : msg(
                str`You have used this account only on ${days} different days. You might want to consider if you still need it.`,
              ),
      };
    }
    case 'unused':
      return {
        color: 'var(--ui-color-danger)',
        icon: 'clock',
        text: unusedDurationText(status.value),
        explanation: msg("You have not used this account in a while, maybe it's time to delete it?"),
      };
  }
}

/** The show/hide button's text; `count` is already formatted. */
export function toggleHiddenText(count: number, formatted: string, shown: boolean): string {
  if (shown) return count === 1 ? msg(str`Hide ${formatted} uncertain value`) : msg(str`Hide ${formatted} uncertain values`);
  return count === 1 ? msg(str`Show ${formatted} uncertain value`) : msg(str`Show ${formatted} uncertain values`);
}

// --- Colours ------------------------------------------------------------------

/**
 * The components of the colour texts the result carries ("rgb(r, g, b)" for
 * registered services, "hsl(h, s%, l%)" for the others); undefined for any
 * other form.
 */
export function serviceColorRgb(color: string): { r: number; g: number; b: number } | undefined {
  const rgb = /^\s*rgb\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\)\s*$/i.exec(color);
  if (rgb) return { r: Number(rgb[1]), g: Number(rgb[2]), b: Number(rgb[3]) };
  const hsl = /^\s*hsl\(\s*([\d.]+)\s*,\s*([\d.]+)%\s*,\s*([\d.]+)%\s*\)\s*$/i.exec(color);
  if (!hsl) return undefined;
  const h = Number(hsl[1]) % 360;
  const s = Number(hsl[2]) / 100;
  const l = Number(hsl[3]) / 100;
  const k = (n: number) => (n + h / 30) % 12;
  const a = s * Math.min(l, 1 - l);
  const f = (n: number) => Math.round(255 * (l - a * Math.max(-1, Math.min(k(n) - 3, 9 - k(n), 1))));
  return { r: f(0), g: f(8), b: f(4) };
}
