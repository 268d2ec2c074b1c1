import { LitElement, css, html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { borderBox } from './styles.js';

/** A link-like button for secondary actions. */
@customElement('ui-button-meta')
export class UiButtonMeta extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: inline-block;
      }
      button {
        padding: 0;
        border: none;
        background: none;
        color: var(--ui-color-muted);
        font: inherit;
        font-size: var(--ui-font-size-small);
        cursor: pointer;
      }
      button:hover,
      button:focus-visible {
        text-decoration: underline;
      }
    `,
  ];

  protected override render() {
    return html`<button type="button"><slot></slot></button>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-button-meta': UiButtonMeta;
  }
}
