// An operator's operand is stored as {type, value} (the rule JSON) and shown
// by the page as a value of its own: a text, a number or a date. The two
// conversions between them.

export type ValueType = 'string' | 'int' | 'float' | 'date_time' | 'list';

export interface Operand {
  type: ValueType | null;
  value: unknown;
}

export type ShownValue = string | number | Date | undefined;

const LOCAL_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?$/;

/**
 * A date from a text. A date and time without an offset (as a local
 * date-and-time input gives it) is read in local time; anything else as the
 * web view reads dates. Undefined when the text is no date.
 */
export function parseDate(text: string): Date | undefined {
  const trimmed = text.trim();
  if (trimmed === '') return undefined;
  const local = LOCAL_DATE_TIME.exec(trimmed);
  if (local) {
    const [year, month, day, hours, minutes, seconds] = local.slice(1, 7).map((part) => Number(part ?? 0));
    const milliseconds = Math.floor(Number(`0.${local[7] ?? '0'}`) * 1000);
    const date = new Date(2000, month - 1, day, hours, minutes, seconds, milliseconds);
    date.setFullYear(year);
    // 2024-02-31 would roll over into March: refused instead.
    const fits =
      date.getFullYear() === year &&
      date.getMonth() === month - 1 &&
      date.getDate() === day &&
      date.getHours() === hours &&
      date.getMinutes() === minutes;
    return fits ? date : undefined;
  }
  const milliseconds = Date.parse(trimmed);
  return Number.isNaN(milliseconds) ? undefined : new Date(milliseconds);
}

function isValidDate(value: unknown): value is Date {
  return value instanceof Date && !Number.isNaN(value.getTime());
}

/** The value the page shows for a stored operand; undefined for none. */
export function shownValueOf(operand: Operand): ShownValue {
  const { type, value } = operand;
  if (value === null || value === undefined || type === null) return undefined;
  switch (type) {
    case 'list':
      throw new Error('Cannot downcast list values.');
    case 'date_time': {
      const date = typeof value === 'string' ? parseDate(value) : undefined;
      return date;
    }
    case 'string':
      return typeof value === 'string' && value !== '' ? value : undefined;
    default:
      return typeof value === 'number' ? value : undefined;
  }
}

function toNumber(value: unknown): number | null {
  let number: number;
  if (typeof value === 'number') number = value;
  else if (typeof value === 'string') number = value.trim() === '' ? 0 : Number(value);
  else if (value instanceof Date) number = value.getTime();
  else return null;
  // Not a number, or one JSON cannot hold.
  return Number.isFinite(number) ? number : null;
}

function toDateTime(value: unknown): string | null {
  let date: Date | undefined;
  if (value instanceof Date) date = value;
  else if (typeof value === 'string') date = parseDate(value);
  else if (typeof value === 'number') date = new Date(value);
  return isValidDate(date) ? date.toISOString() : null;
}

function toText(value: unknown): string | null {
  let text: string;
  if (value instanceof Date) text = isValidDate(value) ? value.toISOString() : '';
  else text = String(value);
  return text === '' ? null : text;
}

/** The operand to store for a shown value read as `type`; its value is null when it cannot be read so. */
export function storedOperandOf(shown: unknown, type: ValueType): Operand {
  if (shown === undefined || shown === null) return { type, value: null };
  switch (type) {
    case 'list':
      throw new Error('Cannot upcast list values.');
    case 'date_time':
      return { type, value: toDateTime(shown) };
    case 'int': {
      const number = toNumber(shown);
      return { type, value: number === null ? null : Math.floor(number) };
    }
    case 'float':
      return { type, value: toNumber(shown) };
    case 'string':
      return { type, value: toText(shown) };
  }
}

function pad(value: number, length = 2): string {
  return String(value).padStart(length, '0');
}

/** A date as a local date-and-time input shows it: year, month, day, T, hours and minutes, in local time. */
export function localDateTimeText(date: Date): string {
  if (!isValidDate(date)) return '';
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(
    date.getMinutes(),
  )}`;
}

/** The text an input of the given value type shows for a shown value. */
export function inputTextOf(shown: ShownValue, type: ValueType | null): string {
  if (shown === undefined) return '';
  switch (type) {
    case 'date_time': {
      const date = shown instanceof Date ? shown : typeof shown === 'string' ? parseDate(shown) : new Date(shown);
      return date ? localDateTimeText(date) : '';
    }
    case 'int':
    case 'float': {
      const number = toNumber(shown);
      return number === null ? '' : String(number);
    }
    default:
      return shown instanceof Date ? (isValidDate(shown) ? shown.toISOString() : '') : String(shown);
  }
}
