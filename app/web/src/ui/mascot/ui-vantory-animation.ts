import { LitElement, css, html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { borderBox } from '../styles.js';
import './ui-vantory.js';

/** The mascot alone, centred. */
@customElement('ui-vantory-animation')
export class UiVantoryAnimation extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        align-items: center;
        justify-content: center;
        width: 100%;
        height: 100%;
      }
      ui-vantory {
        width: 40%;
      }
    `,
  ];

  protected override render() {
    return html`<ui-vantory></ui-vantory>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-vantory-animation': UiVantoryAnimation;
  }
}
