// What the three data-source forms hold, when they are valid, and which data
// sources a save submits.

import type {
  BootstrappedDataSource,
  BrowserKind,
  DataSource,
  EmailInboxConfig,
  ExportFile,
  Profile,
} from '../../../bridge/commands.js';
import { BROWSERS, type PageBrowserKind } from '../../../sources/source-texts.js';
import type { BootstrapHandler } from '../source-list.js';

/** Equal records, lists and maps, value by value. */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (a instanceof Map || b instanceof Map) {
    if (!(a instanceof Map && b instanceof Map) || a.size !== b.size) return false;
    const right = [...b.entries()];
    return [...a.entries()].every(([key, value], index) => {
      const [otherKey, otherValue] = right[index];
      return Object.is(key, otherKey) && deepEqual(value, otherValue);
    });
  }
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every(
    (key) =>
      Object.prototype.hasOwnProperty.call(b, key) &&
      deepEqual((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]),
  );
}

/**
 * Checks and numbers the sources of a save one after the other; the first
 * keeps the id of the edited source. The first failure ends the save with
 * its page error and nothing is returned (ids given so far stay used).
 */
export async function bootstrapAll(
  dataSources: readonly DataSource[],
  existingSourceId: number | undefined,
  handler: Pick<BootstrapHandler, 'call'>,
): Promise<BootstrappedDataSource[]> {
  const saved: BootstrappedDataSource[] = [];
  for (const [index, dataSource] of dataSources.entries()) {
    saved.push(await handler.call(dataSource, index === 0 ? existingSourceId : undefined));
  }
  return saved;
}

// --- E-mail inbox -------------------------------------------------------------

export const DEFAULT_IMAP_PORT = 993;
export const MAX_PORT = 65535;

export function emailConfigOf(source?: DataSource): EmailInboxConfig {
  if (source?.type === 'email_inbox') {
    const { imap_config, include_trash, use_llm } = source.config;
    return { imap_config: { ...imap_config }, include_trash, use_llm };
  }
  return {
    imap_config: { host: '', port: DEFAULT_IMAP_PORT, username: '', password: '', tls_mode: 'tls_implicit' },
    include_trash: false,
    use_llm: false,
  };
}

/** The port typed into the form: NaN for a text that is not a number. */
export function parsePort(text: string): number {
  const trimmed = text.trim();
  return trimmed === '' ? NaN : Number(trimmed);
}

export type EmailFieldError = 'required' | 'not_positive' | 'too_large' | 'not_a_port';

export interface EmailFieldErrors {
  host?: EmailFieldError;
  username?: EmailFieldError;
  password?: EmailFieldError;
  port?: EmailFieldError;
}

/** A port is a whole number from 1 to 65535. */
function portError(port: number): EmailFieldError | undefined {
  if (Number.isNaN(port)) return 'not_a_port';
  if (port <= 0) return 'not_positive';
  if (port > MAX_PORT) return 'too_large';
  return Number.isInteger(port) ? undefined : 'not_a_port';
}

export function emailFieldErrors(config: EmailInboxConfig): EmailFieldErrors {
  const { host, username, password, port } = config.imap_config;
  const errors: EmailFieldErrors = {};
  if (host.trim() === '') errors.host = 'required';
  if (username.trim() === '') errors.username = 'required';
  if (password.trim() === '') errors.password = 'required';
  const port_ = portError(port);
  if (port_) errors.port = port_;
  return errors;
}

export function isEmailConfigValid(config: EmailInboxConfig): boolean {
  return Object.keys(emailFieldErrors(config)).length === 0;
}

/** The encrypted port without encryption: worth a warning, but it may be meant. */
export function needsTlsWarning(config: EmailInboxConfig): boolean {
  return config.imap_config.port === DEFAULT_IMAP_PORT && config.imap_config.tls_mode === 'plain';
}

export function emailDataSources(config: EmailInboxConfig): DataSource[] {
  return [{ type: 'email_inbox', config }];
}

// --- Browser history ----------------------------------------------------------

/** The selected profiles per browser, browsers in order of first selection. */
export type BrowserProfiles = Map<BrowserKind, Profile[]>;

export function browserProfilesOf(source?: DataSource): BrowserProfiles {
  const map: BrowserProfiles = new Map();
  if (source?.type !== 'browser_history') return map;
  for (const profile of source.config.browser_profiles) {
    const list = map.get(profile.browser) ?? [];
    list.push(profile);
    map.set(profile.browser, list);
  }
  return map;
}

export function isProfileSelected(profiles: BrowserProfiles, profile: Profile): boolean {
  return (profiles.get(profile.browser) ?? []).some((selected) => selected.profile.id === profile.profile.id);
}

/** Adds the profile, or removes every profile with its id; a browser left without profiles is dropped. */
export function withProfileSelected(profiles: BrowserProfiles, profile: Profile, selected: boolean): BrowserProfiles {
  const next: BrowserProfiles = new Map(profiles);
  const list = (next.get(profile.browser) ?? []).filter((entry) => entry.profile.id !== profile.profile.id);
  if (selected) list.push(profile);
  if (list.length > 0) next.set(profile.browser, list);
  else next.delete(profile.browser);
  return next;
}

export function isBrowserConfigValid(profiles: BrowserProfiles): boolean {
  return [...profiles.values()].some((list) => list.length > 0);
}

/** One source per browser. */
export function browserDataSources(profiles: BrowserProfiles): DataSource[] {
  return [...profiles.values()]
    .filter((list) => list.length > 0)
    .map((list) => ({ type: 'browser_history', config: { browser_profiles: list } }));
}

/** Every browser for a new source; only the source's own browsers when editing. */
export function browsersToOffer(source?: DataSource): PageBrowserKind[] {
  if (source?.type !== 'browser_history') return [...BROWSERS];
  const own = new Set<string>(source.config.browser_profiles.map((profile) => profile.browser));
  return BROWSERS.filter((browser) => own.has(browser));
}

/** Same length and the same members: the listing need not be redone. */
export function sameBrowsers(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((browser) => b.includes(browser));
}

export interface BrowserListing {
  isInstalled(browser: BrowserKind): Promise<boolean>;
  getProfiles(browser: BrowserKind): Promise<Profile[]>;
}

/**
 * The profiles of the installed browsers among `browsers`, in their order.
 * Safari is never asked for. A listing that `isCurrent` declares overtaken
 * stops before its next command and answers undefined.
 */
export async function listBrowserProfiles(
  browsers: readonly PageBrowserKind[],
  listing: BrowserListing,
  isCurrent: () => boolean,
): Promise<Map<BrowserKind, Profile[]> | undefined> {
  const listed = new Map<BrowserKind, Profile[]>();
  for (const browser of browsers) {
    if (browser === 'safari') continue;
    if (!isCurrent()) return undefined;
    if (!(await listing.isInstalled(browser))) continue;
    if (!isCurrent()) return undefined;
    listed.set(browser, await listing.getProfiles(browser));
  }
  return isCurrent() ? listed : undefined;
}

// --- Password manager ---------------------------------------------------------

export interface PasswordManagerFormConfig {
  /** Chosen or dropped file → its recognised export file, or null. */
  exportFiles: Map<string, ExportFile | null>;
  deleteAfterwards: boolean;
}

export function passwordManagerConfigOf(source?: DataSource): PasswordManagerFormConfig {
  if (source?.type === 'password_manager') {
    const { export_file, delete_afterwards } = source.config;
    return { exportFiles: new Map([[export_file.details.path, export_file]]), deleteAfterwards: delete_afterwards };
  }
  return { exportFiles: new Map(), deleteAfterwards: true };
}

/**
 * Files chosen or dropped: when editing they replace the list; for a new
 * source they are added after the others, a file chosen again keeping its
 * place and taking its new recognition.
 */
export function mergeExportFiles(
  current: ReadonlyMap<string, ExportFile | null>,
  chosen: Iterable<[string, ExportFile | null]>,
  editing: boolean,
): Map<string, ExportFile | null> {
  const merged = new Map(editing ? [] : current);
  for (const [path, file] of chosen) merged.set(path, file);
  return merged;
}

export function withoutExportFile(
  current: ReadonlyMap<string, ExportFile | null>,
  path: string,
): Map<string, ExportFile | null> {
  const next = new Map(current);
  next.delete(path);
  return next;
}

export function isPasswordManagerConfigValid(config: PasswordManagerFormConfig): boolean {
  return [...config.exportFiles.values()].some((file) => file !== null);
}

/** One source per recognised file; unrecognised files are skipped. */
export function passwordManagerDataSources(config: PasswordManagerFormConfig): DataSource[] {
  return [...config.exportFiles.values()]
    .filter((file): file is ExportFile => file !== null)
    .map((file) => ({
      type: 'password_manager',
      config: { export_file: file, delete_afterwards: config.deleteAfterwards },
    }));
}

/** The text after the last "/" or "\", or the whole path when that is empty. */
export function fileBaseName(path: string): string {
  const base = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  return base === '' ? path : base;
}
