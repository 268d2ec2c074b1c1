// Failures as the pages keep and show them. A command's rejection becomes a
// page error: a `CommandError` when its shape is known (a {"type", …} record
// of the native side, under the kind of record it is), an `UnexpectedError`
// for anything else. Both turn into a message, a resolution and details in
// the active language.

import { msg } from '@lit/localize';
import { localizeCommandError } from './error-messages.js';
import { formatMessage } from './outline.js';

export { formatMessage };

/** The kinds of rejection records the pages know how to explain. */
export type PageErrorKind =
  | 'data_source_bootstrap'
  | 'vantory_discover'
  | 'vantory_collect'
  | 'vantory_collect_element'
  | 'data_source_browser_history_get_profiles';

/**
 * An error in the active language. `message` and `resolution` are Markdown
 * (or plain text, when asked for); `details` is always plain text, shown
 * preformatted, and only in advanced mode.
 */
export interface LocalizedError {
  message: string;
  resolution?: string;
  details?: string;
}

/** How values inside messages are written: escaped for Markdown, or as they are for a plain-text dialog. */
export type TextFormat = 'markdown' | 'text';

export type JsonRecord = { [key: string]: unknown };

/** A rejection whose shape is known. */
export class CommandError extends Error {
  override readonly name = 'CommandError';

  constructor(
    readonly type: PageErrorKind,
    readonly error: JsonRecord,
  ) {
    // For diagnostics only; the error box shows the localised texts.
    super(`An error occured: ${JSON.stringify(error)}`);
  }

  /**
   * Never throws: a record the tables do not describe is shown as an
   * unexpected error with its outline.
   */
  localize(format: TextFormat = 'markdown'): LocalizedError {
    try {
      const localized = localizeCommandError(this.type, this.error, format);
      if (localized) return localized;
    } catch (error) {
      console.warn('An error record could not be explained:', error);
    }
    return unexpected(formatMessage(this.error));
  }
}

/** Any other failure: a rejection text, a script error, a record of unknown shape. */
export class UnexpectedError extends Error {
  override readonly name = 'UnexpectedError';

  constructor(readonly failure: unknown) {
    super(typeof failure === 'object' && failure !== null ? formatMessage(failure) : String(failure));
  }

  localize(_format: TextFormat = 'markdown'): LocalizedError {
    return unexpected(this.message);
  }

  static formatMessage(value: unknown, indent = 0): string {
    return formatMessage(value, indent);
  }
}

export type PageError = CommandError | UnexpectedError;

function unexpected(details: string): LocalizedError {
  return details ? { message: msg('An unexpected error occured.'), details } : { message: msg('An unexpected error occured.') };
}


export function isPageError(value: unknown): value is PageError {
  return value instanceof CommandError || value instanceof UnexpectedError;
}

function isPlainObject(value: unknown): value is JsonRecord {
  return (
    typeof value === 'object' &&
    value !== null &&
    !Array.isArray(value) &&
    !(value instanceof Error) &&
    Object.getOwnPropertySymbols(value).length === 0
  );
}

/**
 * A command's rejection as a page error. Only a record rejected by a wrapper
 * that names its kind can be explained; everything else is unexpected.
 */
export function toPageError(kind: PageErrorKind | undefined, rejection: unknown): PageError {
  if (isPageError(rejection)) return rejection;
  if (kind !== undefined && isPlainObject(rejection)) return new CommandError(kind, rejection);
  return new UnexpectedError(rejection);
}

/** Runs a command call; a rejection becomes a page error of the given kind. */
export async function withPageError<T>(kind: PageErrorKind | undefined, call: () => Promise<T>): Promise<T> {
  try {
    return await call();
  } catch (rejection) {
    throw toPageError(kind, rejection);
  }
}
