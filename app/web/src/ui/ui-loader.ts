import { LitElement, css, html, nothing } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { borderBox } from './styles.js';
import './mascot/ui-vantory.js';

/** The animated mascot with an optional label; side by side in a wide box, stacked otherwise. */
@customElement('ui-loader')
export class UiLoader extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        width: 100%;
        height: 100%;
        min-height: 8rem;
        container-type: size;
      }
      .loader {
        display: flex;
        flex-direction: column;
        align-items: center;
        justify-content: center;
        gap: var(--ui-size-4);
        height: 100%;
      }
      @container (orientation: landscape) {
        .loader {
          flex-direction: row;
        }
      }
      ui-vantory {
        width: min(70cqw, 70cqh);
      }
      .label {
        color: var(--ui-color-primary);
        font-weight: var(--ui-font-weight-bold);
      }
    `,
  ];

  @property() label?: string;

  protected override render() {
    return html`<div class="loader">
      <ui-vantory></ui-vantory>
      ${this.label ? html`<span class="label" aria-live="polite">${this.label}...</span>` : nothing}
    </div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-loader': UiLoader;
  }
}
