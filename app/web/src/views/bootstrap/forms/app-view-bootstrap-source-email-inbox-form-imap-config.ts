import { localized, msg } from '@lit/localize';
import { LitElement, css, html, nothing, type PropertyValues } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import type { ImapConfig } from '../../../bridge/commands.js';
import { required } from '../../../framework/required.js';
import type { InputDetail } from '../../../ui/ui-input.js';
import { borderBox, emit } from '../../../ui/styles.js';
import { emailFieldErrors, parsePort, type EmailFieldError } from './form-model.js';
import './app-view-bootstrap-source-email-inbox-form-explanation-label.js';
import '../../../ui/ui-form-control.js';
import '../../../ui/ui-form-fieldset.js';
import '../../../ui/ui-input.js';

export interface ImapConfigChangeDetail {
  changes: Partial<ImapConfig>;
}

/** Server, user name, password and port of an e-mail source. */
@localized()
@customElement('app-view-bootstrap-source-email-inbox-form-imap-config')
export class AppViewBootstrapSourceEmailInboxFormImapConfig extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
    `,
  ];

  @required @property({ attribute: false }) config!: ImapConfig;
  /** Field errors show only once the form is touched. */
  @property({ type: Boolean }) touched = false;
  @property({ type: Boolean }) advancedMode = false;

  /** The port as typed; the configuration holds its number. */
  @state() private portText = '';

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('config') && !Object.is(parsePort(this.portText), this.config.port)) {
      this.portText = String(this.config.port);
    }
  }

  private errorText(error: EmailFieldError | undefined): string | undefined {
    switch (error) {
      case 'required':
        return msg('This field is required.');
      case 'not_positive':
        return msg('This field must be greater than 0.');
      case 'too_large':
        return msg('This field must not be greater than 65535.');
      default:
        return undefined;
    }
  }

  private field(
    id: keyof ImapConfig,
    options: { label: string; explanation: string; note?: string; type?: string; placeholder?: string; value: string },
    error: EmailFieldError | undefined,
    onInput: (value: string) => void,
  ) {
    const text = this.touched ? this.errorText(error) : undefined;
    return html`<ui-form-control ?invalid=${text !== undefined}>
      <ui-input
        id=${id}
        type=${options.type ?? 'text'}
        placeholder=${options.placeholder ?? ''}
        .value=${options.value}
        @input=${(event: CustomEvent<InputDetail>) => {
          event.stopPropagation();
          onInput(event.detail.value);
        }}
      >
        <app-view-bootstrap-source-email-inbox-form-explanation-label
          slot="label"
          label=${options.label}
          explanation=${options.explanation}
          .note=${options.note}
        ></app-view-bootstrap-source-email-inbox-form-explanation-label>
      </ui-input>
      ${text ? html`<span slot="error">${text}</span>` : nothing}
    </ui-form-control>`;
  }

  private change(changes: Partial<ImapConfig>) {
    emit<ImapConfigChangeDetail>(this, 'imap-config-change', { changes });
  }

  protected override render() {
    const errors = emailFieldErrors({ imap_config: this.config, include_trash: false, use_llm: false });
    return html`<ui-form-fieldset>
      <span slot="legend">${msg('IMAP Connection')}</span>
      ${this.field(
        'host',
        {
          label: msg('Server'),
          explanation: msg('The address of your IMAP email server. This might also be referred to as Hostname or Address.'),
          placeholder: 'imap.example.com',
          value: this.config.host,
        },
        errors.host,
        (host) => this.change({ host }),
      )}
      ${this.field(
        'username',
        {
          label: msg('Username'),
          explanation: msg(
            'The username you use to log in to your IMAP email account. This is typically your email address.',
          ),
          placeholder: 'jane.doe@example.com',
          value: this.config.username,
        },
        errors.username,
        (username) => this.change({ username }),
      )}
      ${this.field(
        'password',
        {
          label: msg('Password'),
          explanation: msg(
            'The password you use to log in to your IMAP email account. Make sure to keep this information secure.',
          ),
          type: 'password',
          value: this.config.password,
        },
        errors.password,
        (password) => this.change({ password }),
      )}
      ${this.field(
        'port',
        {
          label: msg('Port'),
          explanation: msg(
            'The port number to use for the IMAP connection. This is typically 993 for encrypted connections.',
          ),
          note: this.advancedMode ? undefined : msg('Make sure that the specified port supports encrypted connections!'),
          placeholder: '993',
          value: this.portText,
        },
        errors.port,
        (text) => {
          this.portText = text;
          this.change({ port: parsePort(text) });
        },
      )}
    </ui-form-fieldset>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-source-email-inbox-form-imap-config': AppViewBootstrapSourceEmailInboxFormImapConfig;
  }
}
