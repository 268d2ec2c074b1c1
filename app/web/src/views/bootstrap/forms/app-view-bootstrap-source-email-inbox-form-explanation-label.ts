import { localized, msg } from '@lit/localize';
import { LitElement, css, html, nothing } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { borderBox } from '../../../ui/styles.js';
import '../../../ui/ui-icon.js';
import '../../../ui/ui-popover.js';

/** A field's label with a question mark that explains the field on hover. */
@localized()
@customElement('app-view-bootstrap-source-email-inbox-form-explanation-label')
export class AppViewBootstrapSourceEmailInboxFormExplanationLabel extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: inline-flex;
        align-items: center;
        gap: var(--ui-size-1);
      }
      .help {
        display: inline-flex;
        color: var(--ui-color-muted);
      }
    `,
  ];

  @property() label = '';
  @property() explanation = '';
  /** A second paragraph, for a warning. */
  @property() note?: string;

  private readonly renderExplanation = () =>
    html`<p style="margin: 0">${this.explanation}</p>
      ${this.note ? html`<p style="margin: var(--ui-size-2) 0 0; font-weight: var(--ui-font-weight-bold)">${this.note}</p>` : nothing}`;

  protected override render() {
    return html`<span>${this.label}</span>
      <ui-popover trigger="hover" .renderContent=${this.renderExplanation}>
        <span class="help" role="img" aria-label=${msg('Show explanation')}><ui-icon name="questionCircle"></ui-icon></span>
      </ui-popover>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-source-email-inbox-form-explanation-label': AppViewBootstrapSourceEmailInboxFormExplanationLabel;
  }
}
