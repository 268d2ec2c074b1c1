import { localized, msg, str } from '@lit/localize';
import { css, html, nothing } from 'lit';
import { customElement, state } from 'lit/decorators.js';
import { getLlmAvailability, type DataSource, type EmailInboxConfig, type LlmAvailability } from '../../../bridge/commands.js';
import { renderAppError } from '../../../errors/app-error.js';
import { withPageError, toPageError, type PageError } from '../../../errors/page-error.js';
import type { CheckboxDetail } from '../../../ui/ui-checkbox.js';
import { borderBox } from '../../../ui/styles.js';
import { DataSourceFormElement } from './data-source-form-element.js';
import {
  emailConfigOf,
  emailDataSources,
  isEmailConfigValid,
  needsTlsWarning,
} from './form-model.js';
import type { ImapConfigChangeDetail } from './app-view-bootstrap-source-email-inbox-form-imap-config.js';
import './app-view-bootstrap-source-email-inbox-form-explanation-label.js';
import './app-view-bootstrap-source-email-inbox-form-imap-config.js';
import '../../../errors/app-error.js';
import '../../../framework/app-loader.js';
import '../../../ui/ui-checkbox.js';
import '../../../ui/ui-form.js';
import '../../../ui/ui-form-control.js';

/** An IMAP mailbox: server and login, and what to read. */
@localized()
@customElement('app-view-bootstrap-source-email-inbox-form')
export class AppViewBootstrapSourceEmailInboxForm extends DataSourceFormElement<EmailInboxConfig> {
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
      app-error {
        margin-bottom: var(--ui-size-4);
      }
      app-loader {
        height: 16rem;
      }
      .options {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-3);
      }
    `,
  ];

  @state() private availability?: LlmAvailability;
  @state() private availabilityError?: PageError;
  private availabilityAsked = false;

  protected configOf(source?: DataSource): EmailInboxConfig {
    return emailConfigOf(source);
  }

  protected isValidConfig(config: EmailInboxConfig): boolean {
    return isEmailConfigValid(config);
  }

  protected dataSourcesOf(config: EmailInboxConfig): DataSource[] {
    return emailDataSources(config);
  }

  override connectedCallback(): void {
    super.connectedCallback();
    if (this.availabilityAsked) return;
    this.availabilityAsked = true;
    withPageError(undefined, getLlmAvailability).then(
      (availability) => (this.availability = availability),
      (error: unknown) => (this.availabilityError = toPageError(undefined, error)),
    );
  }

  protected override render() {
    if (this.availabilityError) return renderAppError(this.availabilityError);
    if (this.availability === undefined) return html`<app-loader animation="balloon-cards"></app-loader>`;
    const { config } = this.formState;
    return html`${renderAppError(this.error)}
      <ui-form ?disabled=${this.isLoading} @submit=${this.onFormSubmit}>
        <app-view-bootstrap-source-email-inbox-form-imap-config
          .config=${config.imap_config}
          .touched=${this.isTouched}
          .advancedMode=${this.advancedMode}
          @imap-config-change=${(event: CustomEvent<ImapConfigChangeDetail>) =>
            this.updateConfig({ imap_config: { ...config.imap_config, ...event.detail.changes } })}
        ></app-view-bootstrap-source-email-inbox-form-imap-config>
        <div class="options">
          ${this.advancedMode ? this.renderTls(config) : nothing}
          ${this.checkbox(
            'include-trash',
            msg('Include Trash'),
            msg(
              'Trashed emails are excluded by default since they have been intentionally deleted. However, enabling this option may yield better results by providing more context.',
            ),
            config.include_trash,
            (include_trash) => this.updateConfig({ include_trash }),
          )}
          ${this.renderLanguageModel(config)}
        </div>
      </ui-form>`;
  }

  private checkbox(
    id: string,
    label: string,
    explanation: string,
    checked: boolean,
    onChange: (checked: boolean) => void,
    options: { disabled?: boolean; error?: string } = {},
  ) {
    return html`<ui-form-control ?invalid=${options.error !== undefined}>
      <ui-checkbox
        id=${id}
        .checked=${checked}
        ?disabled=${options.disabled ?? false}
        @input=${(event: CustomEvent<CheckboxDetail>) => {
          event.stopPropagation();
          onChange(event.detail.checked);
        }}
      >
        <app-view-bootstrap-source-email-inbox-form-explanation-label
          label=${label}
          explanation=${explanation}
        ></app-view-bootstrap-source-email-inbox-form-explanation-label>
      </ui-checkbox>
      ${options.error ? html`<span slot="error">${options.error}</span>` : nothing}
    </ui-form-control>`;
  }

  private renderTls(config: EmailInboxConfig) {
    const port = config.imap_config.port;
    const warning = this.isTouched && needsTlsWarning(config) ? msg(str`Port ${port} requires TLS to be enabled.`) : undefined;
    return this.checkbox(
      'use-tls',
      msg('Use TLS'),
      msg('When disabled, the connection to the IMAP server will not be encrypted using TLS.'),
      config.imap_config.tls_mode === 'tls_implicit',
      (checked) =>
        this.updateConfig({ imap_config: { ...config.imap_config, tls_mode: checked ? 'tls_implicit' : 'plain' } }),
      { error: warning },
    );
  }

  private renderLanguageModel(config: EmailInboxConfig) {
    const available = this.availability === 'available';
    if (!available && !this.advancedMode) return nothing;
    return this.checkbox(
      'use-llm',
      msg('Use Apple Intelligence'),
      msg('If enabled, Apple Intelligence will be used locally to check if emails are relevant.'),
      config.use_llm,
      (use_llm) => this.updateConfig({ use_llm }),
      { disabled: !available, error: available ? undefined : this.availabilityText() },
    );
  }

  private availabilityText(): string {
    switch (this.availability) {
      case 'device_not_eligible':
        return msg('Your device does not support Apple Intelligence.');
      case 'model_not_ready':
        return msg('Apple Intelligence is not yet ready. Please wait a moment and try again.');
      case 'not_enabled':
        return msg('Please enable Apple Intelligence in your system settings to use this feature.');
      default:
        return msg('The availability of Apple Intelligence could not be determined.');
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-source-email-inbox-form': AppViewBootstrapSourceEmailInboxForm;
  }
}
