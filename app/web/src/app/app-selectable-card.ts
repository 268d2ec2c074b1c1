import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { borderBox } from '../ui/styles.js';
import '../ui/ui-card.js';

/** A card that is a toggle button; its outline shows hover and selection without moving anything. */
@customElement('app-selectable-card')
export class AppSelectableCard extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        height: 100%;
      }
      ui-card {
        height: 100%;
        /* Content that does not fit a small card is cut; the outline lies outside and stays whole. */
        overflow: hidden;
        cursor: pointer;
        outline: 0 solid var(--ui-color-primary);
        transition: outline-width var(--ui-transition);
      }
      ui-card:hover,
      ui-card:focus-visible {
        outline-width: var(--ui-border-width);
      }
      :host([selected]) ui-card {
        outline-width: calc(2 * var(--ui-border-width));
      }
      /* Set apart from the card's outline, so a selected card shows the focus too. */
      ui-card:focus-visible {
        outline-color: var(--ui-color-primary-active);
        outline-offset: var(--ui-border-width);
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) selected = false;

  protected override render() {
    return html`<ui-card part="card" role="button" tabindex="0" aria-pressed=${this.selected} @keydown=${this.onKeydown}>
      <slot name="header" slot="header"></slot>
      <slot></slot>
    </ui-card>`;
  }

  private onKeydown(event: KeyboardEvent) {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      this.click();
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-selectable-card': AppSelectableCard;
  }
}
