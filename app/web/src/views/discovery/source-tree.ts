// Where a value came from, as a tree: by source kind, then by the profile,
// server or export file, then by what exactly was seen there.

import { msg } from '@lit/localize';
import { html, type TemplateResult } from 'lit';
import type { AccountSliceMeta, ExportFileKind } from '../../bridge/commands.js';
import { dataSourceKindName, exportFormatName, type PageBrowserKind } from '../../sources/source-texts.js';
import { fileBaseName } from '../bootstrap/forms/form-model.js';
import '../../errors/app-clipboard-content.js';

/** A text of the tree: `key` tells equal texts apart (by message and values), `render` draws it. */
export interface SourceText {
  key: string;
  render(): TemplateResult | string;
}

export interface MetaTexts {
  source: SourceText;
  group: SourceText;
  description: SourceText;
}

const text = (parts: unknown[], render: () => TemplateResult | string): SourceText => ({
  key: JSON.stringify(parts),
  render,
});

/** A value that copies itself (or `content`) when clicked. */
function clip(value: string, content = value): TemplateResult {
  return html`<app-clipboard-content .content=${content}>${value}</app-clipboard-content>`;
}

function profileGroup(browser: string, name: string): TemplateResult | string {
  const value = clip(name);
  switch (browser as PageBrowserKind) {
    case 'chrome':
      return msg(html`Google Chrome Profile ${value}`);
    case 'chromium':
      return msg(html`Chromium Profile ${value}`);
    case 'edge':
      return msg(html`Microsoft Edge Profile ${value}`);
    case 'firefox':
      return msg(html`Mozilla Firefox Profile ${value}`);
    case 'safari':
      return msg(html`Safari Profile ${value}`);
    default:
      return html`${browser} ${value}`;
  }
}

function defaultProfileGroup(browser: string): string {
  switch (browser as PageBrowserKind) {
    case 'chrome':
      return msg('Google Chrome Default Profile');
    case 'chromium':
      return msg('Chromium Default Profile');
    case 'edge':
      return msg('Microsoft Edge Default Profile');
    case 'firefox':
      return msg('Mozilla Firefox Default Profile');
    case 'safari':
      return msg('Safari Default Profile');
    default:
      return browser;
  }
}

function exportGroup(format: ExportFileKind, path: string): TemplateResult {
  const value = clip(fileBaseName(path), path);
  switch (format) {
    case 'apple_passwords':
      return msg(html`Apple Passwords Export at ${value}`);
    case 'keepass_xc':
      return msg(html`KeePassXC Export at ${value}`);
    default:
      return html`${exportFormatName(format)} ${value}`;
  }
}

export function metaTexts(meta: AccountSliceMeta): MetaTexts {
  const source = text([meta.type], () => dataSourceKindName(meta.type));
  switch (meta.type) {
    case 'browser_history': {
      const { profile_name, browser, url } = meta.meta;
      const kind = browser.type;
      return {
        source,
        group:
          profile_name !== null && profile_name !== undefined
            ? text(['profile', kind, profile_name], () => profileGroup(kind, profile_name))
            : text(['default-profile', kind], () => defaultProfileGroup(kind)),
        description: text(['visiting', url], () => msg(html`Visiting ${clip(url)}`)),
      };
    }
    case 'email_inbox': {
      const { host, username, mailbox, subject } = meta.meta;
      return {
        source,
        group: text(['imap', host, username], () => msg(html`IMAP Server at ${clip(host)} for ${clip(username)}`)),
        description:
          subject !== null && subject !== undefined
            ? text(['email-subject', mailbox, subject], () => msg(html`Email inside ${clip(mailbox)} with subject "${clip(subject)}"`))
            : text(['email', mailbox], () => msg(html`Email inside ${clip(mailbox)}`)),
      };
    }
    case 'password_manager': {
      const { export: exportMeta, service, identity } = meta.meta;
      return {
        source,
        group: text(['export', exportMeta.type, exportMeta.details], () => exportGroup(exportMeta.type, exportMeta.details)),
        description:
          identity !== null && identity !== undefined
            ? text(['password-for', identity, service], () => msg(html`Password for ${clip(identity)} at ${clip(service)}`))
            : text(['password', service], () => msg(html`Password at ${clip(service)}`)),
      };
    }
  }
}

export interface SourceTreeNode {
  text: SourceText;
  children: SourceTreeNode[];
}

/**
 * The metas grouped by source, then by group, then by description, each
 * level in order of first appearance; equal descriptions appear once.
 */
export function buildSourceTree(metas: readonly AccountSliceMeta[]): SourceTreeNode[] {
  const roots: SourceTreeNode[] = [];
  const child = (nodes: SourceTreeNode[], text: SourceText): SourceTreeNode => {
    let node = nodes.find((candidate) => candidate.text.key === text.key);
    if (!node) {
      node = { text, children: [] };
      nodes.push(node);
    }
    return node;
  };
  for (const meta of metas) {
    const { source, group, description } = metaTexts(meta);
    child(child(child(roots, source).children, group).children, description);
  }
  return roots;
}

/** Whether any of the metas is an e-mail whose value the language model gave. */
export function usedLanguageModel(metas: readonly AccountSliceMeta[]): boolean {
  return metas.some((meta) => meta.type === 'email_inbox' && meta.meta.used_llm);
}
