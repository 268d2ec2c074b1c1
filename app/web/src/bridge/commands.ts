// Every command the pages call, with its argument and answer types, in one
// place: a page never spells a command name or reads an answer itself.
// Rejections are passed on as the command gave them.

import { channel, invoke } from './shell.js';

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

// --- Preferences -----------------------------------------------------------

export interface Preferences {
  minimumConfidence: number;
  unusedAccountThresholdDays: number;
  rarelyUsedAccountMaxDifferentDays: number;
  locale: string;
  advancedMode: boolean;
}

export type PreferenceKey = keyof Preferences;

/** The event every window receives after a preference was saved, with the whole record. */
export const PREFERENCES_UPDATE_EVENT = 'app://preferences/update';

/** `minimumConfidence` → `minimum_confidence`. */
export function preferenceKeyToSnakeCase(key: string): string {
  return key.replace(/[A-Z]/g, (capital) => `_${capital.toLowerCase()}`);
}

export function getPreferences(): Promise<Preferences> {
  return invoke<Preferences>('app_preferences_get_preferences');
}

/** Saves one preference; answers null, or rejects with the failure's text. */
export function setPreference<K extends PreferenceKey>(key: K, value: Preferences[K]): Promise<null> {
  return invoke<null>(`app_preferences_set_preference_${preferenceKeyToSnakeCase(key)}`, { value });
}

// --- Window and desktop ----------------------------------------------------

export type RgbTriple = [red: number, green: number, blue: number];

export function setWindowBackgroundColor(color: RgbTriple): Promise<null> {
  return invoke<null>('app_window_set_background_color', { color });
}

/** Asks the user, then opens an https address in the desktop's browser. */
export function openUrl(url: string): Promise<null> {
  return invoke<null>('app_open_url', { url });
}

// --- Data sources ----------------------------------------------------------

export type BrowserKind = 'chrome' | 'chromium' | 'edge' | 'firefox';

export interface Browser {
  type: BrowserKind;
}

export interface BrowserProfile {
  name: string | null;
  id: string;
  is_default: boolean;
}

export interface Profile {
  browser: BrowserKind;
  profile: BrowserProfile;
}

export type ExportFileKind = 'apple_passwords' | 'keepass_xc';

export interface ExportFile {
  type: ExportFileKind;
  details: { path: string };
}

export interface ImapConfig {
  host: string;
  port: number;
  username: string;
  password: string;
  tls_mode: 'plain' | 'tls_implicit';
}

export interface EmailInboxConfig {
  imap_config: ImapConfig;
  include_trash: boolean;
  use_llm: boolean;
}

export interface PasswordManagerConfig {
  export_file: ExportFile;
  delete_afterwards: boolean;
}

export interface BrowserHistoryConfig {
  browser_profiles: Profile[];
}

export type DataSource =
  | { type: 'email_inbox'; config: EmailInboxConfig }
  | { type: 'password_manager'; config: PasswordManagerConfig }
  | { type: 'browser_history'; config: BrowserHistoryConfig };

export type DataSourceKind = DataSource['type'];

export interface BootstrappedDataSource {
  data_source: DataSource;
  source_id: number;
}

export function bootstrapDataSource(sourceId: number, dataSource: DataSource): Promise<BootstrappedDataSource> {
  return invoke<BootstrappedDataSource>('vantory_bootstrap_data_source', { sourceId, dataSource });
}

export function isBrowserInstalled(browser: BrowserKind): Promise<boolean> {
  return invoke<boolean>('vantory_browser_history_is_installed', { browser: { type: browser } });
}

export function getBrowserProfiles(browser: BrowserKind): Promise<Profile[]> {
  return invoke<Profile[]>('vantory_browser_history_get_profiles', { browser: { type: browser } });
}

/** Chosen path → its recognised export file, or null; {} when cancelled. */
export type ExportFileSelection = Record<string, ExportFile | null>;

export function selectExportFiles(
  isSingleFile: boolean,
  formatFilters: Record<string, string[]>,
): Promise<ExportFileSelection> {
  return invoke<ExportFileSelection>('vantory_password_manager_select_files', { isSingleFile, formatFilters });
}

export function detectExportFile(filePath: string): Promise<ExportFile | null> {
  return invoke<ExportFile | null>('vantory_password_manager_detect', { filePath });
}

export type LlmAvailability = 'available' | 'device_not_eligible' | 'not_enabled' | 'model_not_ready' | 'unknown';

export function getLlmAvailability(): Promise<LlmAvailability> {
  return invoke<LlmAvailability>('vantory_email_inbox_llm_get_availability');
}

// --- Discovery -------------------------------------------------------------

export type TaskType =
  | 'estimate_task_size'
  | 'collect'
  | 'collect_merge'
  | 'aggregate_service_cluster'
  | 'aggregate_partition_service_cluster'
  | 'aggregate_identity_cluster'
  | 'aggregate_accounts';

export interface ProgressEvent {
  task_type: TaskType;
  total_tasks: number;
  completed_tasks: number;
}

/** A text, or a default text with one text per language tag. */
export type ServiceLocalization = string | { default: string; localized: Record<string, string> };

/** Where one piece of evidence came from. */
export type AccountSliceMeta =
  | {
      type: 'browser_history';
      meta: { profile_name: string | null; browser: { type: string }; url: string };
    }
  | {
      type: 'email_inbox';
      meta: { host: string; username: string; mailbox: string; subject: string | null; used_llm: boolean };
    }
  | {
      type: 'password_manager';
      meta: { export: { type: ExportFileKind; details: string }; service: string; identity: string | null };
    };

export interface AccountValue<T> {
  sources: AccountSliceMeta[];
  value: T;
}

export interface ConfidentAccountValue<T> extends AccountValue<T> {
  /** 0 to 255; 255 is certain. */
  confidence: number;
}

export interface Service {
  name: ServiceLocalization;
  /** A CSS colour text. */
  color: string;
  website: ServiceLocalization | null;
  description: ServiceLocalization | null;
  account_deletion: ServiceLocalization | null;
}

export interface UnusedDuration {
  years: number;
  months: number;
  days: number;
}

export interface RarelyUsedStatus {
  different_days: number;
}

export interface AccountUsageStatus {
  rarely_used: ConfidentAccountValue<RarelyUsedStatus> | null;
  unused: ConfidentAccountValue<UnusedDuration> | null;
  highest_confidence: number;
}

export interface Account {
  identifier: ConfidentAccountValue<string>;
  emails: ConfidentAccountValue<string>[];
  usernames: ConfidentAccountValue<string>[];
  service: AccountValue<Service>;
  /** Unix time in milliseconds. */
  last_used: ConfidentAccountValue<number> | null;
  usage_status: AccountUsageStatus | null;
  highest_confidence: number;
}

/** A service visited without an identifiable account. */
export interface UnmatchedAccountSlice {
  service: Service;
  sources: AccountSliceMeta[];
}

/** The result of a discovery as the results view shows it. */
export interface Discovery {
  accounts: Account[];
  unmatched_slices: UnmatchedAccountSlice[];
}

/** Runs a discovery; every progress message calls `onProgress`, in order. */
export function discover(
  bootstrappedDataSources: BootstrappedDataSource[],
  onProgress: (event: ProgressEvent) => void,
): Promise<Discovery> {
  return invoke<Discovery>('vantory_discover', {
    bootstrappedDataSources,
    onProgress: channel<ProgressEvent>(onProgress),
  });
}

/** The errors of the last discovery, per data source. */
export interface DataSourceErrors {
  data_source: DataSource;
  collect_element_errors: Json[];
  collect_errors: Json[];
}

/** The command answers JSON text: "null" or the list. */
export async function getDiscoveryErrors(): Promise<DataSourceErrors[] | null> {
  const text = await invoke<string>('vantory_get_discovery_errors');
  return JSON.parse(text) as DataSourceErrors[] | null;
}

export function clearDiscoveryErrors(): Promise<null> {
  return invoke<null>('vantory_clear_discovery_errors');
}

// --- Filter rules ----------------------------------------------------------

export interface FilterRuleLimits {
  maxRules: number;
  maxDepth: number;
  maxChildren: number;
}

/** A rule in its JSON form ({"predicate", "action"}); the editor model reads it. */
export type FilterRuleJson = { predicate: Json; action: { type: 'ignore' | 'keep'; priority: number } };

export function getFilterRuleLimits(): Promise<FilterRuleLimits> {
  return invoke<FilterRuleLimits>('app_filter_rules_get_limits');
}

export function getFilterRules(): Promise<FilterRuleJson[]> {
  return invoke<FilterRuleJson[]>('app_filter_rules_get_filter_rules');
}

export function setFilterRules(filterRules: FilterRuleJson[]): Promise<null> {
  return invoke<null>('app_filter_rules_set_filter_rules', { filterRules });
}

export function openFilterRulesWindow(): Promise<null> {
  return invoke<null>('app_filter_rules_open_window');
}
