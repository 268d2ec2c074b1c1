// What the pages say about each error record of the native side: for every
// source kind, how its bootstrap, size-estimate, collect and element errors
// read, with what the user can do about them. A record whose shape is not
// described here gives undefined (the caller then shows it as unexpected).

import { msg, str } from '@lit/localize';
import type { ExportFileKind, Profile } from '../bridge/commands.js';
import { browserName, exportFormatName, profileLabel, type PageBrowserKind } from '../sources/source-texts.js';
import { escapeMarkdown } from '../ui/markdown.js';
import { formatMessage } from './outline.js';
import type { LocalizedError, PageErrorKind, TextFormat } from './page-error.js';

type Record_ = { [key: string]: unknown };

function record(value: unknown): Record_ | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record_) : undefined;
}

function typeOf(value: unknown): string | undefined {
  const type = record(value)?.type;
  return typeof type === 'string' ? type : undefined;
}

function detailsOf(value: unknown): unknown {
  return record(value)?.details;
}

/** A native text at a place of the record (a nested record shows as its outline). */
function nativeText(value: unknown): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value === 'string') return value;
  return typeof value === 'object' ? formatMessage(value) : String(value);
}

function result(message: string, resolution?: string, details?: string): LocalizedError {
  const error: LocalizedError = { message };
  if (resolution) error.resolution = resolution;
  if (details) error.details = details;
  return error;
}

/** The explanation of one record; `value` writes an inserted value for the message's format. */
class Explainer {
  constructor(private readonly format: TextFormat) {}

  value(value: unknown): string {
    const text = String(value);
    return this.format === 'markdown' ? escapeMarkdown(text) : text;
  }

  browser(type: unknown): string {
    const known: readonly string[] = ['safari', 'chrome', 'chromium', 'edge', 'firefox'];
    return this.value(typeof type === 'string' && known.includes(type) ? browserName(type as PageBrowserKind) : type);
  }

  exportFormat(type: unknown): string {
    return this.value(
      type === 'apple_passwords' || type === 'keepass_xc' ? exportFormatName(type as ExportFileKind) : type,
    );
  }

  profile(profile: unknown): string | undefined {
    const inner = record(record(profile)?.profile);
    if (!inner || typeof inner.id !== 'string') return undefined;
    return this.value(profileLabel(profile as Profile));
  }

  // --- Browser history -----------------------------------------------------

  /** B1 */
  missingHomeDirectory(): LocalizedError {
    return result(msg('Your home directory could not be found.'), msg('Please ensure your system is set up correctly.'));
  }

  /** B3 */
  browserPermissionDenied(browser: string, profile?: string): LocalizedError {
    return result(
      profile === undefined
        ? msg(str`Permission to access ${browser} was denied.`)
        : msg(str`Permission to access ${browser} for profile ${profile} was denied.`),
    );
  }

  /** B4 */
  browserDataAccess(browser: string, details: unknown): LocalizedError {
    return result(msg(str`An error occurred while accessing ${browser} data.`), undefined, nativeText(details));
  }

  /** B5: a database error of a browser's history or profile store. */
  browserDatabase(error: unknown, browser: string, profile?: string): LocalizedError | undefined {
    const type = typeOf(error);
    if (type === undefined) return undefined;
    if (type === 'lock_safe') {
      const inner = detailsOf(error);
      switch (typeOf(inner)) {
        case 'permission_denied':
          return this.browserPermissionDenied(browser, profile);
        case 'io':
          return this.browserDataAccess(browser, detailsOf(inner));
        case 'missing_file_name':
          return result(
            msg(str`The data for ${browser} is malformed.`),
            undefined,
            msg('The SQLite file path did not contain a file name.'),
          );
        default:
          return undefined;
      }
    }
    return result(
      profile === undefined
        ? msg(str`An error occurred while accessing ${browser} data.`)
        : msg(str`An error occurred while accessing ${browser} data for profile ${profile}.`),
      msg('Please ensure the browser is not running and try again.'),
      nativeText(detailsOf(error)),
    );
  }

  /** B6: the bootstrap, size-estimate and collect errors of a browser source. */
  browserSource(error: unknown): LocalizedError | undefined {
    const type = typeOf(error);
    if (type === 'join') {
      return result(
        msg('An error occurred while combining browser data.'),
        undefined,
        msg('Could not join collection threads.'),
      );
    }
    const details = record(detailsOf(error));
    if (type === undefined || !details) return undefined;
    return this.browserReason(details.reason, details.profile);
  }

  private browserReason(reason: unknown, profile: unknown): LocalizedError | undefined {
    const browser = this.browser(typeOf(reason));
    const inner = detailsOf(reason);
    switch (typeOf(inner)) {
      case 'missing_home_directory':
        return this.missingHomeDirectory();
      case 'sqlite':
        return this.browserDatabase(detailsOf(inner), browser, this.profile(profile));
      default:
        return undefined;
    }
  }

  /** B7: a failed profile listing. */
  browserProfiles(error: unknown): LocalizedError | undefined {
    const browser = this.browser(typeOf(error));
    const inner = detailsOf(error);
    switch (typeOf(inner)) {
      case 'permission_denied':
        return this.browserPermissionDenied(browser);
      case 'missing_home_directory':
        return this.missingHomeDirectory();
      case 'missing_profiles_database':
        return result(
          msg('Your browser profiles database could not be found.'),
          msg('Please ensure your browser is installed correctly.'),
        );
      case 'sqlite':
        return this.browserDatabase(detailsOf(inner), browser);
      case 'io':
      case 'ini_parse':
      case 'json':
        return this.browserDataAccess(browser, detailsOf(inner));
      default:
        return undefined;
    }
  }

  /** B8: one history entry. */
  browserElement(error: unknown): LocalizedError | undefined {
    const details = record(detailsOf(error));
    if (!details) return undefined;
    switch (typeOf(error)) {
      case 'url_without_domain': {
        const profile = record(details.profile);
        const label = this.profile(profile);
        if (!profile || label === undefined) return undefined;
        const browser = this.browser(profile.browser);
        const url = this.value(details.url);
        return result(msg(str`${browser} History URL ${url} for profile ${label} does not contain a valid domain.`));
      }
      case 'collect_history_entry':
        return this.browserReason(details.reason, details.profile);
      default:
        return undefined;
    }
  }

  // --- E-mail inbox --------------------------------------------------------

  /** E1: opening a connection and logging in. */
  connect(error: unknown): LocalizedError | undefined {
    const details = detailsOf(error);
    switch (typeOf(error)) {
      case 'address_not_resolved': {
        const inner = record(details);
        if (!inner) return undefined;
        const address = this.value(inner.address);
        return result(
          msg(str`Could not resolve the server address "${address}".`),
          msg('Is the server address correct and are you connected to the internet?'),
          nativeText(inner.reason),
        );
      }
      case 'stream_not_opened':
        return result(
          msg('Could not establish a connection to the server.'),
          msg('Check your internet connection and ensure the server is accessible.'),
          nativeText(details),
        );
      case 'tls':
        return result(
          msg('An error occurred while establishing a secure connection.'),
          msg('Ensure the server supports a secure connection and that your system time is correct.'),
          nativeText(details),
        );
      case 'invalid_credentials':
        return result(
          msg('The provided credentials are invalid.'),
          msg(
            'Verify your username and password are correct. You may need to use an app-specific password if two-factor authentication is enabled.',
          ),
        );
      case 'missing_greeting': {
        const text = nativeText(details) ?? '';
        return result(
          msg('The server did not reply as expected.'),
          undefined,
          msg(str`No greeting was received from the server: ${text}`),
        );
      }
      case 'imap_protocol':
        return this.protocol(details);
      default:
        return undefined;
    }
  }

  /** E3: a failed IMAP command or a closed connection. */
  protocol(error: unknown): LocalizedError | undefined {
    switch (typeOf(error)) {
      case 'closed':
        return result(
          msg('The connection to the server was closed.'),
          msg('The server may have timed out. Try connecting again.'),
        );
      case 'command': {
        const details = record(detailsOf(error));
        if (!details) return undefined;
        const command = nativeText(details.command) ?? '';
        const reason = nativeText(details.reason) ?? '';
        return result(msg('A server action failed.'), undefined, msg(str`Command "${command}" failed: ${reason}`));
      }
      default:
        return undefined;
    }
  }

  /** The message of a protocol error, as the details of an error that wraps it. */
  private protocolMessage(error: unknown): string | undefined {
    return this.protocol(error)?.message;
  }

  /** E2 */
  logout(error: unknown): LocalizedError | undefined {
    if (typeOf(error) !== 'imap_protocol') return undefined;
    return result(
      msg('An error occurred while disconnecting from the server.'),
      undefined,
      this.protocolMessage(detailsOf(error)),
    );
  }

  /** E4, E5, E6: the bootstrap, size-estimate and collect errors of an e-mail source. */
  emailSource(error: unknown): LocalizedError | undefined {
    const details = detailsOf(error);
    switch (typeOf(error)) {
      case 'imap_connect':
        return this.connect(details);
      case 'imap_logout':
        return this.logout(details);
      case 'count':
        return result(msg('Failed to count emails in a mailbox.'), undefined, this.protocolMessage(details));
      case 'fetch':
        return result(msg('Failed to get emails from the server.'), undefined, this.protocolMessage(details));
      default:
        return undefined;
    }
  }

  /** E7: one message. */
  emailElement(error: unknown): LocalizedError | undefined {
    const details = detailsOf(error);
    switch (typeOf(error)) {
      case 'process_message':
        return this.processMessage(details);
      case 'llm':
        return this.classification(details);
      case 'llm_not_available':
        return this.availability(details);
      case 'no_body': {
        const id = this.value(details);
        return result(
          msg('An email message has no content.'),
          msg(str`The email with id ${id} will be skipped as it has no content to process.`),
        );
      }
      default:
        return undefined;
    }
  }

  /** E8 */
  private processMessage(error: unknown): LocalizedError | undefined {
    const details = detailsOf(error);
    switch (typeOf(error)) {
      case 'missing_uid':
        return result(msg('An email is missing a unique identifier.'));
      case 'extract_slice': {
        const inner = record(details);
        const reason = this.extraction(inner?.reason, 'text');
        if (!inner || !reason) return undefined;
        const uid = nativeText(inner.uid) ?? '';
        const text = reason.message;
        return result(
          msg('Failed to extract email from a message.'),
          undefined,
          msg(str`Failed to parse message with id ${uid}: ${text}`),
        );
      }
      case 'imap_protocol':
        return this.protocol(details);
      case 'connect':
        return this.connect(details);
      case 'logout':
        return this.logout(details);
      default:
        return undefined;
    }
  }

  /** E9: the language model's classification. */
  private classification(error: unknown): LocalizedError | undefined {
    const details = detailsOf(error);
    switch (typeOf(error)) {
      case 'invalid_format':
        return result(
          msg('The LLM returned a response in an invalid format.'),
          msg('This is likely a temporary issue. Try running the discovery again.'),
          nativeText(details),
        );
      case 'llm':
        switch (typeOf(details)) {
          case 'join':
            return result(
              msg('An error occurred while processing the LLM classification.'),
              undefined,
              nativeText(detailsOf(details)),
            );
          case 'generation':
            return result(
              msg('The LLM failed to generate a classification.'),
              msg('This may be due to a model issue. Try running the discovery again.'),
              nativeText(detailsOf(details)),
            );
          default:
            return undefined;
        }
      default:
        return undefined;
    }
  }

  /** E10: the language model was not available. */
  private availability(availability: unknown): LocalizedError | undefined {
    switch (availability) {
      case 'device_not_eligible':
        return result(
          msg('Apple Intelligence is not available on this device.'),
          msg('Did you enable Apple Intelligence on your device?'),
          msg('The foundation models framework returned a device not eligible error.'),
        );
      case 'not_enabled':
        return result(
          msg('Apple Intelligence is not enabled.'),
          msg('Enable Apple Intelligence in your system settings to use this feature.'),
        );
      case 'model_not_ready':
        return result(
          msg('Apple Intelligence is not ready.'),
          msg('Apple Intelligence may still be downloading. Please wait and try again later.'),
        );
      case 'unknown':
        return result(
          msg('Apple Intelligence might not be available.'),
          msg('Try restarting the application or check system settings.'),
        );
      case 'available':
        throw new Error('LLM is available, no localization needed.');
      default:
        return undefined;
    }
  }

  /** E11: why a fetched message could not be read. */
  private extraction(error: unknown, format: TextFormat = 'markdown'): LocalizedError | undefined {
    const write = format === 'text' ? (value: unknown) => String(value) : (value: unknown) => this.value(value);
    const details = detailsOf(error);
    switch (typeOf(error)) {
      case 'no_body':
        return result(msg('The email message has no body.'));
      case 'parse':
        return result(msg('Failed to parse the email message.'), undefined, nativeText(details));
      case 'missing_header': {
        const header = nativeText(details) ?? '';
        return result(
          msg('The email message is missing a required header'),
          undefined,
          msg(str`The required header "${header}" was not found.`),
        );
      }
      case 'address_parse': {
        const inner = record(details);
        if (!inner || !Array.isArray(inner.addresses)) return undefined;
        const addresses = write(inner.addresses.map(String).join(', '));
        return result(
          msg(str`Failed to parse one of the following email addresses: ${addresses}.`),
          undefined,
          nativeText(inner.reason),
        );
      }
      case 'date_parse': {
        const inner = record(details);
        if (!inner) return undefined;
        const value = write(inner.value);
        return result(msg(str`Failed to parse the email date: ${value}.`), undefined, nativeText(inner.reason));
      }
      default:
        return undefined;
    }
  }

  // --- Password manager ----------------------------------------------------

  /** P1: a failure of the export file as a whole. */
  exportFile(error: unknown): LocalizedError | undefined {
    const type = typeOf(error);
    const details = detailsOf(error);
    if (type === 'delete_file') {
      return result(
        msg('The password manager export file could not be deleted after parsing.'),
        msg('Ensure the file is not in use by another application or delete the file manually.'),
        nativeText(details),
      );
    }
    if (type !== 'apple_passwords' && type !== 'keepass_xc') return undefined;
    const format = this.exportFormat(type);
    const text = nativeText(detailsOf(details));
    switch (typeOf(details)) {
      case 'io':
        return result(msg(str`The ${format} export file could not be read.`), undefined, text);
      case 'permission_denied':
        return result(msg(str`Permission to read the ${format} export file was denied.`), undefined, text);
      case 'not_found':
        return result(
          msg(str`The ${format} export file was not found.`),
          msg('Ensure the file still exists at the specified location.'),
          text,
        );
      default:
        return undefined;
    }
  }

  /** P2: one row of an export file. */
  private exportRow(error: unknown): LocalizedError | undefined {
    const type = typeOf(error);
    if (type !== 'apple_passwords' && type !== 'keepass_xc') return undefined;
    const format = this.exportFormat(type);
    const row = detailsOf(error);
    const rowType = typeOf(row);
    if (rowType === 'missing_title') return result(msg(str`A password entry in the ${format} export is missing a title.`));
    const details = record(detailsOf(row));
    if (!details) return undefined;
    if (rowType === 'record_too_long') {
      const line = this.value(details.line);
      return result(
        msg(str`A password entry in the ${format} export starting at line ${line} is too long to read and was skipped.`),
      );
    }
    const title = this.value(details.element_title);
    switch (rowType) {
      case 'missing_url':
        return result(msg(str`The password entry "${title}" in the ${format} export is missing a URL.`));
      case 'missing_username':
        return result(msg(str`The password entry "${title}" in the ${format} export is missing a username.`));
      case 'missing_last_modified':
        return result(
          msg(str`The password entry "${title}" in the ${format} export is missing a last modified date.`),
        );
      case 'invalid_url':
        return result(
          msg(str`The password entry "${title}" in the ${format} export has an invalid URL.`),
          undefined,
          nativeText(details.reason),
        );
      case 'invalid_last_modified':
        return result(
          msg(str`The password entry "${title}" in the ${format} export has an invalid last modified date.`),
          undefined,
          nativeText(details.reason),
        );
      default:
        return undefined;
    }
  }

  private reExport(): string {
    return msg(
      'Re-export your passwords from the password manager and try again. Make sure to delete your old export files to avoid confusion.',
    );
  }

  /** P3 */
  passwordManagerBootstrap(error: unknown): LocalizedError | undefined {
    switch (typeOf(error)) {
      case 'unknown_format':
        return result(msg('The password manager export format is unknown.'), this.reExport());
      case 'mismatched_format': {
        const details = record(detailsOf(error));
        if (!details) return undefined;
        // Details are plain text: the format names go in as they are.
        const found = new Explainer('text').exportFormat(typeOf(details.found));
        const expected = new Explainer('text').exportFormat(typeOf(details.expected));
        return result(
          msg('The password manager export format is invalid.'),
          this.reExport(),
          msg(str`The format ${found} does not match the expected format ${expected}.`),
        );
      }
      default:
        return undefined;
    }
  }

  /** P4, P5: the size-estimate and collect errors of a password-manager source. */
  passwordManagerSource(error: unknown): LocalizedError | undefined {
    switch (typeOf(error)) {
      case 'parse_file':
        return this.exportFile(detailsOf(error));
      case 'join':
        return result(
          msg('An error occurred while combining password manager data.'),
          undefined,
          msg('Could not join parsing thread.'),
        );
      default:
        return undefined;
    }
  }

  /** P6 */
  passwordManagerElement(error: unknown): LocalizedError | undefined {
    const details = detailsOf(error);
    switch (typeOf(error)) {
      case 'no_service_hint': {
        const identity = record(details)?.identity;
        const information = msg('No service information is available for this entry.');
        if (identity === null || identity === undefined) {
          return result(
            msg('A password entry is missing information and could not be processed.'),
            undefined,
            information,
          );
        }
        const value = this.value(identity);
        return result(
          msg(str`A password entry for ${value} is missing information and could not be processed.`),
          undefined,
          information,
        );
      }
      case 'parse_element':
        return this.exportRow(details);
      default:
        return undefined;
    }
  }
}

type SourceExplanations = {
  email: (explainer: Explainer, error: unknown) => LocalizedError | undefined;
  passwordManager: (explainer: Explainer, error: unknown) => LocalizedError | undefined;
  browser: (explainer: Explainer, error: unknown) => LocalizedError | undefined;
};

/** A source wrapper record ({"type": "data_source_…", "details": …}) by its source kind. */
function bySource(explainer: Explainer, wrapper: unknown, explain: SourceExplanations): LocalizedError | undefined {
  const details = detailsOf(wrapper);
  switch (typeOf(wrapper)) {
    case 'data_source_email_inbox':
      return explain.email(explainer, details);
    case 'data_source_password_manager':
      return explain.passwordManager(explainer, details);
    case 'data_source_browser_history':
      return explain.browser(explainer, details);
    default:
      return undefined;
  }
}

/**
 * The texts of a rejection record of the given kind, or undefined when the
 * record is not of a described shape. Throws for an availability that is no
 * error ("available").
 */
export function localizeCommandError(
  kind: PageErrorKind,
  error: Record_,
  format: TextFormat,
): LocalizedError | undefined {
  const explainer = new Explainer(format);
  switch (kind) {
    case 'data_source_bootstrap':
      return bySource(explainer, error, {
        email: (e, details) => e.emailSource(details),
        passwordManager: (e, details) => e.passwordManagerBootstrap(details),
        browser: (e, details) => e.browserSource(details),
      });
    case 'vantory_discover':
      return bySource(explainer, record(detailsOf(error))?.reason, {
        email: (e, details) => e.emailSource(details),
        passwordManager: (e, details) => e.passwordManagerSource(details),
        browser: (e, details) => e.browserSource(details),
      });
    case 'vantory_collect':
      if (typeOf(error) === 'join') {
        return result(
          msg('An error occurred while collecting values.'),
          undefined,
          msg('Could not join data source thread.'),
        );
      }
      return bySource(explainer, record(detailsOf(error))?.reason, {
        email: (e, details) => e.emailSource(details),
        passwordManager: (e, details) => e.passwordManagerSource(details),
        browser: (e, details) => e.browserSource(details),
      });
    case 'vantory_collect_element':
      return bySource(explainer, error.reason, {
        email: (e, details) => e.emailElement(details),
        passwordManager: (e, details) => e.passwordManagerElement(details),
        browser: (e, details) => e.browserElement(details),
      });
    case 'data_source_browser_history_get_profiles':
      return explainer.browserProfiles(error);
    default:
      return undefined;
  }
}
