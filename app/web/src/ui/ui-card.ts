import { LitElement, css, html } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { borderBox } from './styles.js';

@customElement('ui-card')
export class UiCard extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        flex-direction: column;
        min-height: 0;
        background: var(--ui-color-surface);
        border-radius: var(--ui-border-radius-medium);
        /* A container of many equal cards may draw their shadow as a picture instead (see shadow-image.ts). */
        box-shadow: var(--ui-card-box-shadow, var(--ui-elevation-2));
        border-image: var(--ui-card-border-image, none);
        color: var(--ui-color-text);
      }
      .header,
      .footer {
        padding: var(--ui-size-4);
      }
      .header {
        padding-bottom: 0;
      }
      .footer {
        padding-top: 0;
      }
      .header.empty,
      .footer.empty {
        display: none;
      }
      .content {
        padding: var(--ui-size-4);
        flex: 1 1 auto;
        min-height: 0;
      }
      :host([scrollable]) .content {
        overflow-y: auto;
        scrollbar-gutter: stable;
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) scrollable = false;

  @state() private hasHeader = false;
  @state() private hasFooter = false;

  protected override render() {
    return html`
      <div class="header ${this.hasHeader ? '' : 'empty'}">
        <slot name="header" @slotchange=${(e: Event) => (this.hasHeader = filled(e))}></slot>
      </div>
      <div class="content"><slot></slot></div>
      <div class="footer ${this.hasFooter ? '' : 'empty'}">
        <slot name="footer" @slotchange=${(e: Event) => (this.hasFooter = filled(e))}></slot>
      </div>
    `;
  }
}

function filled(event: Event): boolean {
  return (event.target as HTMLSlotElement).assignedNodes({ flatten: true }).length > 0;
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-card': UiCard;
  }
}
