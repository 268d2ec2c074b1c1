import { LitElement, css, html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { borderBox } from './styles.js';
import './mascot/ui-vantory.js';

/** Nothing to show: the mascot greyed out above the slotted text. */
@customElement('ui-empty-state')
export class UiEmptyState extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        flex-direction: column;
        align-items: center;
        justify-content: center;
        gap: var(--ui-size-3);
        padding: var(--ui-size-4);
        color: var(--ui-color-muted);
        text-align: center;
      }
      ui-vantory {
        width: 10rem;
        filter: grayscale(1);
        opacity: 0.5;
      }
    `,
  ];

  protected override render() {
    return html`<ui-vantory></ui-vantory>
      <div><slot></slot></div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-empty-state': UiEmptyState;
  }
}
