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
        display: flex;
        flex-direction: column;
        align-items: center;
        justify-content: center;
        gap: var(--ui-size-4);
        width: 100%;
        height: 100%;
        container-type: size;
      }
      ui-vantory {
        width: min(70cqw, 70cqh);
        max-width: 12rem;
      }
      .label {
        color: var(--ui-color-primary);
        font-weight: var(--ui-font-weight-bold);
      }
      @media (orientation: landscape) {
        :host {
          flex-direction: row;
        }
      }
      @container (min-aspect-ratio: 1/1) {
        .label {
          margin-left: var(--ui-size-2);
        }
      }
    `,
  ];

  @property() label?: string;

  protected override render() {
    return html`<ui-vantory></ui-vantory>
      ${this.label ? html`<span class="label" aria-live="polite">${this.label}...</span>` : nothing}`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-loader': UiLoader;
  }
}
