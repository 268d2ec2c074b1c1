// How every page names data sources, browsers and export formats.
import { msg } from '@lit/localize';
import type { BrowserKind, DataSource, DataSourceKind, ExportFileKind, Profile } from '../bridge/commands.js';
import type { IconName } from '../ui/icons.js';

/** Source kinds in the order of the "Configure Data Source" menu. */
export const DATA_SOURCE_KINDS: readonly DataSourceKind[] = ['email_inbox', 'browser_history', 'password_manager'];

export const DATA_SOURCE_KIND_ICONS: Readonly<Record<DataSourceKind, IconName>> = {
  email_inbox: 'email',
  browser_history: 'globe',
  password_manager: 'fileLock',
};

export function dataSourceKindName(kind: DataSourceKind): string {
  switch (kind) {
    case 'email_inbox':
      return msg('Email Inbox');
    case 'browser_history':
      return msg('Browser History');
    case 'password_manager':
      return msg('Password Manager');
  }
}

/** The browsers the pages know, in the order the browser-history form lists them. */
export type PageBrowserKind = 'safari' | BrowserKind;
export const BROWSERS: readonly PageBrowserKind[] = ['safari', 'chrome', 'chromium', 'edge', 'firefox'];

export function browserName(browser: PageBrowserKind): string {
  switch (browser) {
    case 'safari':
      return msg('Safari');
    case 'chrome':
      return msg('Google Chrome');
    case 'chromium':
      return msg('Chromium');
    case 'edge':
      return msg('Microsoft Edge');
    case 'firefox':
      return msg('Mozilla Firefox');
  }
}

export const EXPORT_FILE_FORMATS: readonly ExportFileKind[] = ['apple_passwords', 'keepass_xc'];

export const EXPORT_FILE_EXTENSIONS: Readonly<Record<ExportFileKind, readonly string[]>> = {
  apple_passwords: ['csv'],
  keepass_xc: ['csv'],
};

export function exportFormatName(format: ExportFileKind): string {
  switch (format) {
    case 'apple_passwords':
      return msg('Apple Passwords');
    case 'keepass_xc':
      return msg('KeePassXC');
  }
}

/** A profile's name, else "Default Profile" for the default one, else its id. */
export function profileLabel({ profile }: Pick<Profile, 'profile'>): string {
  if (profile.name !== null && profile.name !== undefined) return profile.name;
  return profile.is_default ? msg('Default Profile') : profile.id;
}

export interface SourceCardText {
  title: string;
  description: string;
}

export interface ListFormatter {
  formatList(values: Iterable<string>): string;
}

function distinct(values: Iterable<string>): string[] {
  return [...new Set(values)];
}

/** Title and description of a configured source's card. */
export function sourceCardText(source: DataSource, lists: ListFormatter): SourceCardText {
  switch (source.type) {
    case 'email_inbox':
      return { title: source.config.imap_config.host, description: source.config.imap_config.username };
    case 'browser_history': {
      const profiles = source.config.browser_profiles;
      return {
        title: lists.formatList(distinct(profiles.map((profile) => browserName(profile.browser)))),
        description: lists.formatList(distinct(profiles.map(profileLabel))),
      };
    }
    case 'password_manager':
      return {
        title: exportFormatName(source.config.export_file.type),
        description: source.config.export_file.details.path,
      };
  }
}
