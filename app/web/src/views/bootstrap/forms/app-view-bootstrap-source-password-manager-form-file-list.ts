import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import type { ExportFile } from '../../../bridge/commands.js';
import { required } from '../../../framework/required.js';
import { exportFormatName } from '../../../sources/source-texts.js';
import { borderBox, emit } from '../../../ui/styles.js';
import { fileBaseName } from './form-model.js';
import '../../../app/app-tooltip.js';
import '../../../ui/ui-button.js';

export interface RemoveFileDetail {
  path: string;
}

/** One chosen file: its name (the full path on click), its format, and "Remove". */
@localized()
@customElement('app-view-bootstrap-source-password-manager-form-file-list-item')
export class AppViewBootstrapSourcePasswordManagerFormFileListItem extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        align-items: center;
        gap: var(--ui-size-3);
        padding: var(--ui-size-2) 0;
        border-bottom: var(--ui-border-width) solid var(--ui-color-border);
      }
      .file {
        flex: 1 1 auto;
        min-width: 0;
        display: flex;
        flex-direction: column;
      }
      .name {
        display: block;
        overflow: hidden;
        text-overflow: ellipsis;
        white-space: nowrap;
        color: var(--ui-color-heading);
        font-weight: var(--ui-font-weight-medium);
      }
      app-tooltip {
        max-width: 100%;
      }
      .format {
        color: var(--ui-color-muted);
        font-size: var(--ui-font-size-small);
      }
      .format.unknown {
        color: var(--ui-color-danger);
      }
    `,
  ];

  @required @property() path!: string;
  @property({ attribute: false }) file: ExportFile | null = null;

  protected override render() {
    return html`<div class="file">
        <app-tooltip trigger="click" .content=${this.path}><span class="name">${fileBaseName(this.path)}</span></app-tooltip>
        ${this.file
          ? html`<span class="format">${exportFormatName(this.file.type)}</span>`
          : html`<span class="format unknown">${msg('Unknown format')}</span>`}
      </div>
      <ui-button variant="danger" class="remove" @click=${() => emit<RemoveFileDetail>(this, 'remove-file', { path: this.path })}
        >${msg('Remove')}</ui-button
      >`;
  }
}

/** The chosen files in order. */
@customElement('app-view-bootstrap-source-password-manager-form-file-list')
export class AppViewBootstrapSourcePasswordManagerFormFileList extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
    `,
  ];

  @property({ attribute: false }) files: ReadonlyMap<string, ExportFile | null> = new Map();

  protected override render() {
    return html`${[...this.files].map(
      ([path, file]) =>
        html`<app-view-bootstrap-source-password-manager-form-file-list-item
          .path=${path}
          .file=${file}
        ></app-view-bootstrap-source-password-manager-form-file-list-item>`,
    )}`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-source-password-manager-form-file-list': AppViewBootstrapSourcePasswordManagerFormFileList;
    'app-view-bootstrap-source-password-manager-form-file-list-item': AppViewBootstrapSourcePasswordManagerFormFileListItem;
  }
}
