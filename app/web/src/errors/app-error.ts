import { consume } from '@lit/context';
import { localized, msg } from '@lit/localize';
import { LitElement, css, html, nothing, type TemplateResult } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import type { Preferences } from '../bridge/commands.js';
import { openUrl } from '../bridge/commands.js';
import { preferencesContext } from '../framework/contexts.js';
import type { LinkDetail } from '../ui/ui-markdown-content.js';
import { borderBox } from '../ui/styles.js';
import { UnexpectedError, isPageError, type LocalizedError } from './page-error.js';
import '../ui/ui-icon.js';
import '../ui/ui-markdown-content.js';

/**
 * An error box: the message, what the user can do, and, in advanced mode,
 * the technical details behind a disclosure.
 */
@localized()
@customElement('app-error')
export class AppError extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        padding: var(--ui-size-3) var(--ui-size-4);
        border-left: var(--ui-size-1) solid var(--ui-color-danger);
        border-radius: var(--ui-border-radius);
        color: var(--ui-color-danger);
      }
      .header {
        display: flex;
        align-items: center;
        gap: var(--ui-size-3);
        margin-bottom: var(--ui-size-2);
      }
      h3 {
        margin: 0;
        font-size: var(--ui-font-size);
        font-weight: var(--ui-font-weight-bold);
      }
      .body {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-1);
      }
      summary {
        color: var(--ui-color-danger);
        cursor: pointer;
      }
      details[open] summary {
        color: var(--ui-color-danger-active);
      }
      pre {
        margin: var(--ui-size-1) 0 0;
        font-family: var(--ui-font-family-monospace);
        font-size: var(--ui-font-size-small);
        white-space: pre-wrap;
        overflow-wrap: anywhere;
      }
    `,
  ];

  /** A page error, or any other value (shown as unexpected, with its text as details). */
  @property({ attribute: false }) error: unknown;
  @property() header?: string;

  @consume({ context: preferencesContext, subscribe: true })
  @property({ attribute: false })
  preferences?: Preferences;

  private localizedError(): LocalizedError {
    const error = isPageError(this.error) ? this.error : new UnexpectedError(String(this.error));
    return error.localize('markdown');
  }

  protected override render() {
    const { message, resolution, details } = this.localizedError();
    const advanced = this.preferences?.advancedMode ?? false;
    return html`<div class="header" part="header">
        <ui-icon name="error"></ui-icon>
        <h3>${this.header ?? msg('Error occurred')}</h3>
      </div>
      <div class="body" @link=${this.onLink}>
        <ui-markdown-content id="message" .content=${message}></ui-markdown-content>
        ${resolution ? html`<ui-markdown-content id="resolution" .content=${resolution}></ui-markdown-content>` : nothing}
        ${advanced && details
          ? html`<details id="details">
              <summary>${msg('Show details')}</summary>
              <pre>${details}</pre>
            </details>`
          : nothing}
      </div>
      <div class="footer"><slot name="footer"></slot></div>`;
  }

  private onLink(event: CustomEvent<LinkDetail>) {
    event.stopPropagation();
    void openUrl(event.detail.href).catch(() => {});
  }
}

/** Nothing for no error; else an error box, with `footer` in its footer. */
export function renderAppError(error: unknown, footer?: TemplateResult): TemplateResult | typeof nothing {
  if (error === null || error === undefined) return nothing;
  return html`<app-error .error=${error}>${footer ? html`<div slot="footer">${footer}</div>` : nothing}</app-error>`;
}

declare global {
  interface HTMLElementTagNameMap {
    'app-error': AppError;
  }
}
