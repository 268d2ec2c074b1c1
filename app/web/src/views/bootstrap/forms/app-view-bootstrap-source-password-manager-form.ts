import { localized, msg } from '@lit/localize';
import { css, html, nothing } from 'lit';
import { customElement } from 'lit/decorators.js';
import type { DataSource } from '../../../bridge/commands.js';
import { renderAppError } from '../../../errors/app-error.js';
import type { CheckboxDetail } from '../../../ui/ui-checkbox.js';
import { borderBox } from '../../../ui/styles.js';
import { DataSourceFormElement } from './data-source-form-element.js';
import {
  isPasswordManagerConfigValid,
  mergeExportFiles,
  passwordManagerConfigOf,
  passwordManagerDataSources,
  withoutExportFile,
  type PasswordManagerFormConfig,
} from './form-model.js';
import type { FilesDetail } from './app-view-bootstrap-source-password-manager-form-file-input.js';
import type { RemoveFileDetail } from './app-view-bootstrap-source-password-manager-form-file-list.js';
import './app-view-bootstrap-source-password-manager-form-file-input.js';
import './app-view-bootstrap-source-password-manager-form-file-list.js';
import '../../../errors/app-error.js';
import '../../../ui/ui-checkbox.js';
import '../../../ui/ui-form.js';

/** Password-manager export files, each becoming a source of its own. */
@localized()
@customElement('app-view-bootstrap-source-password-manager-form')
export class AppViewBootstrapSourcePasswordManagerForm extends DataSourceFormElement<PasswordManagerFormConfig> {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      ui-form {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-4);
      }
      .note {
        margin: 0;
        color: var(--ui-color-muted);
        font-size: var(--ui-font-size-small);
      }
    `,
  ];

  protected configOf(source?: DataSource): PasswordManagerFormConfig {
    return passwordManagerConfigOf(source);
  }

  protected isValidConfig(config: PasswordManagerFormConfig): boolean {
    return isPasswordManagerConfigValid(config);
  }

  protected dataSourcesOf(config: PasswordManagerFormConfig): DataSource[] {
    return passwordManagerDataSources(config);
  }

  protected override render() {
    const { exportFiles, deleteAfterwards } = this.formState.config;
    return html`<ui-form
      ?disabled=${this.isLoading}
      @submit=${this.onFormSubmit}
      @files=${(event: CustomEvent<FilesDetail>) => {
        event.stopPropagation();
        this.updateConfig({ exportFiles: mergeExportFiles(exportFiles, event.detail.files, this.isEditing) });
      }}
      @remove-file=${(event: CustomEvent<RemoveFileDetail>) => {
        event.stopPropagation();
        this.updateConfig({ exportFiles: withoutExportFile(exportFiles, event.detail.path) });
      }}
    >
      ${renderAppError(this.error)}
      <app-view-bootstrap-source-password-manager-form-file-input
        ?editing=${this.isEditing}
        ?disabled=${this.isLoading}
      ></app-view-bootstrap-source-password-manager-form-file-input>
      <app-view-bootstrap-source-password-manager-form-file-list .files=${exportFiles}></app-view-bootstrap-source-password-manager-form-file-list>
      ${this.advancedMode
        ? html`<ui-checkbox
            id="delete-afterwards"
            .checked=${deleteAfterwards}
            @input=${(event: CustomEvent<CheckboxDetail>) => {
              event.stopPropagation();
              this.updateConfig({ deleteAfterwards: event.detail.checked });
            }}
            >${exportFiles.size === 1 ? msg('Delete export file after use') : msg('Delete export files after use')}</ui-checkbox
          >`
        : deleteAfterwards
          ? // The choice is hidden, not the deletion: a person's file goes only when they were told.
            html`<p id="delete-note" class="note">
              ${exportFiles.size === 1
                ? msg('The chosen file will be deleted after the discovery.')
                : msg('The chosen files will be deleted after the discovery.')}
            </p>`
          : nothing}
    </ui-form>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-source-password-manager-form': AppViewBootstrapSourcePasswordManagerForm;
  }
}
