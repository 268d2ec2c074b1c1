// The results of a discovery as the results view works with them: one
// element per account and per service visited without an identifiable
// account, their order, search, the confidence threshold and what it hides,
// and the usage badges.

import { msg, str } from '@lit/localize';
import type {
  AccountSliceMeta,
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

// --- Shared sources -----------------------------------------------------------

type JsonObject = Record<string, unknown>;

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null;

/**
 * Makes `value` keep what it has equal to `earlier` (a value of the same
 * kind) as the earlier one's: an equal member, object or text, becomes the
 * earlier one's, and the rest is looked into member by member. Answers
 * whether the two are equal as a whole.
 */
function shareEqualParts(value: JsonObject, earlier: JsonObject): boolean {
  let equal = true;
  let members = 0;
  for (const key in value) {
    members++;
    const mine = value[key];
    const theirs = earlier[key];
    if (mine === theirs) {
      if (typeof mine === 'string') value[key] = theirs; // one text, not two equal ones
    } else if (isObject(mine) && isObject(theirs) && Array.isArray(mine) === Array.isArray(theirs) && shareEqualParts(mine, theirs)) {
      value[key] = theirs;
    } else {
      equal = false;
    }
  }
  for (const key in earlier) if (Object.hasOwn(earlier, key)) members--;
  return equal && members === 0;
}

/**
 * Makes the answer keep each source once where it repeats one: an account
 * names the same source for each of its values (identifier, addresses,
 * names, service, last use, usage), a history names the same browser and
 * profile for every visit, and a large answer repeats them hundreds of
 * thousands of times. A source, or a list of them, equal to the one before
 * becomes that one, and the parts a source has equal to the one before it
 * become that one's. Nothing is copied; the answer holds the same values.
 */
export function shareSources(discovery: Discovery): void {
  let lastSource: AccountSliceMeta | undefined;
  let lastList: AccountSliceMeta[] | undefined;
  const share = (sources: AccountSliceMeta[]): AccountSliceMeta[] => {
    for (let position = 0; position < sources.length; position++) {
      const source = sources[position];
      if (lastSource !== undefined && source !== lastSource && shareEqualParts(source as unknown as JsonObject, lastSource as unknown as JsonObject)) {
        sources[position] = lastSource;
      }
      lastSource = sources[position];
    }
    if (lastList !== undefined && lastList.length === sources.length && lastList.every((source, position) => source === sources[position])) {
      return lastList;
    }
    lastList = sources;
    return sources;
  };
  const shareValue = (value: AccountValue<unknown> | null | undefined) => {
    if (value) value.sources = share(value.sources);
  };
  for (const account of discovery.accounts) {
    shareValue(account.identifier);
    account.emails.forEach(shareValue);
    account.usernames.forEach(shareValue);
    shareValue(account.service);
    shareValue(account.last_used);
    shareValue(account.usage_status?.rarely_used);
    shareValue(account.usage_status?.unused);
  }
  for (const slice of discovery.unmatched_slices) slice.sources = share(slice.sources);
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
  return usageCertainUpTo(usage) < threshold;
}

/** The minimum confidence from which the usage is uncertain (never, where nothing says it is unused). */
function usageCertainUpTo(usage: AccountUsageStatus | null): number {
  if (!usage?.unused) return Infinity;
  return usage.rarely_used ? Math.min(usage.unused.confidence, usage.highest_confidence) : usage.unused.confidence;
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

const SEPARATOR = '\u0000';

/**
 * One text per element, lower-cased and joined into one string, so that a
 * search is a scan of that string: reading a hundred thousand texts each
 * from an object of its own is what took the time.
 */
class JoinedTexts {
  private readonly texts: readonly string[];
  private readonly joined: string;
  /** Where each element's text starts in `joined`, and where the last one ends. */
  private readonly starts: Int32Array;
  /** A text that holds the separator could be found across its end: such texts are read one by one. */
  private readonly separated: boolean;

  constructor(texts: readonly string[]) {
    this.texts = texts;
    this.starts = new Int32Array(texts.length + 1);
    let at = 0;
    let separated = true;
    for (let position = 0; position < texts.length; position++) {
      this.starts[position] = at;
      at += texts[position].length + 1;
      if (texts[position].includes(SEPARATOR)) separated = false;
    }
    this.starts[texts.length] = at;
    this.joined = texts.join(SEPARATOR) + SEPARATOR;
    this.separated = separated;
  }

  /** Calls `found` with the position of each text that contains `needle` (not empty), in order. */
  find(needle: string, found: (position: number) => void): void {
    if (!this.separated || needle.includes(SEPARATOR)) {
      this.texts.forEach((text, position) => text.includes(needle) && found(position));
      return;
    }
    const { joined, starts } = this;
    let position = 0;
    for (let at = joined.indexOf(needle); at !== -1; at = joined.indexOf(needle, starts[position])) {
      while (starts[position + 1] <= at) position++;
      found(position);
      position++;
    }
  }
}

/** What the results view asks of the elements. */
export interface ElementQuery {
  /** Searched for in service names and, above the threshold, identifiers; blank for all. */
  term: string;
  minimumConfidence: number;
  showHiddenValues: boolean;
}

export interface FilteredElements {
  visible: AccountElement[];
  /** Elements the search found of which the minimum confidence hides anything. */
  hidden: number;
}

/** Service names in one language: `nameOf` gives an element's. */
export interface ServiceNames {
  language: string;
  nameOf(element: AccountElement): string;
}

/** The minimum confidence above which something of the element is hidden. */
function certainUpTo(element: AccountElement): number {
  let certain = element.highest_confidence;
  if (element.identifier) certain = Math.min(certain, element.identifier.confidence);
  return Math.min(certain, usageCertainUpTo(element.usage_status));
}

/**
 * The elements in their order, and what a search and the minimum confidence
 * read of each, side by side in flat arrays: a search or another minimum
 * confidence goes through those and touches only the elements it keeps.
 */
export class ElementIndex {
  readonly elements: readonly AccountElement[];
  private readonly highest: Float64Array;
  /** -1 where an element has no identifier. */
  private readonly identifierConfidence: Float64Array;
  private readonly certain: Float64Array;
  private readonly identifiers: JoinedTexts;
  private names?: { language: string; texts: JoinedTexts };

  constructor(elements: readonly AccountElement[]) {
    const count = elements.length;
    this.elements = elements;
    this.highest = new Float64Array(count);
    this.identifierConfidence = new Float64Array(count);
    this.certain = new Float64Array(count);
    const identifiers: string[] = new Array<string>(count);
    for (let position = 0; position < count; position++) {
      const element = elements[position];
      this.highest[position] = element.highest_confidence;
      this.identifierConfidence[position] = element.identifier ? element.identifier.confidence : -1;
      this.certain[position] = certainUpTo(element);
      identifiers[position] = element.identifier ? element.identifier.value.toLowerCase() : '';
    }
    this.identifiers = new JoinedTexts(identifiers);
  }

  /** Takes the service names in their language now, not at the first search. */
  takeServiceNames(names: ServiceNames): void {
    this.serviceNames(names);
  }

  /** The service names in their language, taken once per language. */
  private serviceNames(names: ServiceNames): JoinedTexts {
    if (this.names?.language !== names.language) {
      this.names = { language: names.language, texts: new JoinedTexts(this.elements.map((element) => names.nameOf(element).toLowerCase())) };
    }
    return this.names.texts;
  }

  /**
   * Marks the elements whose service name, or whose identifier above the
   * threshold, contains the term (trimmed, without regard to case); none
   * for a blank term, which all match.
   */
  private found(term: string, threshold: number, names: ServiceNames): Uint8Array | undefined {
    const needle = term.trim().toLowerCase();
    if (needle === '') return undefined;
    const marks = new Uint8Array(this.elements.length);
    this.serviceNames(names).find(needle, (position) => (marks[position] = 1));
    this.identifiers.find(needle, (position) => {
      if (this.identifierConfidence[position] >= threshold) marks[position] = 1;
    });
    return marks;
  }

  /** The elements a search for `term` finds under the threshold, in order. */
  search(term: string, threshold: number, names: ServiceNames): AccountElement[] {
    const found = this.found(term, threshold, names);
    return found ? this.elements.filter((_, position) => found[position] === 1) : [...this.elements];
  }

  /**
   * The elements the search finds and the minimum confidence shows, in
   * order, and how many of the found ones it hides anything of.
   */
  filter(query: ElementQuery, names: ServiceNames): FilteredElements {
    const { minimumConfidence, showHiddenValues } = query;
    const found = this.found(query.term, confidenceThreshold(minimumConfidence, showHiddenValues), names);
    const visible: AccountElement[] = [];
    let hidden = 0;
    for (let position = 0; position < this.elements.length; position++) {
      if (found && found[position] === 0) continue;
      if (this.certain[position] < minimumConfidence) hidden++;
      if (showHiddenValues || this.highest[position] >= minimumConfidence) visible.push(this.elements[position]);
    }
    return { visible, hidden };
  }
}

// Per answer: made as the answer arrives, while the page holds the results
// back, or else by the results view. Weak, so a later answer's replace them.
const prepared = new WeakMap<Discovery, { minimumConfidence: number; index: ElementIndex }>();

/**
 * A discovery's elements in order (for its minimum confidence), ready to be
 * searched and filtered, with its repeated sources shared; made once per
 * answer, with the service names in the language of `names`.
 */
export function discoveryResults(discovery: Discovery, minimumConfidence: number, names: ServiceNames): ElementIndex {
  const kept = prepared.get(discovery);
  if (kept?.minimumConfidence === minimumConfidence) return kept.index;
  if (!kept) shareSources(discovery);
  const index = new ElementIndex(sortElements(buildElements(discovery), minimumConfidence));
  index.takeServiceNames(names);
  prepared.set(discovery, { minimumConfidence, index });
  return index;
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
