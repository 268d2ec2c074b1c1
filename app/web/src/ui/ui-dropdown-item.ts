import { LitElement, css, html, nothing } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import type { IconName } from './icons.js';
import { borderBox } from './styles.js';
import './ui-icon.js';

@customElement('ui-dropdown-item')
export class UiDropdownItem extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      button {
        display: flex;
        align-items: center;
        gap: var(--ui-size-2);
        width: 100%;
        padding: var(--ui-size-2) var(--ui-size-4);
        border: none;
        background: none;
        color: var(--ui-color-text);
        font: inherit;
        text-align: left;
        white-space: nowrap;
        cursor: pointer;
      }
      button:hover,
      button:focus-visible {
        background: var(--ui-color-surface-active);
      }
      :host([active]) button {
        color: var(--ui-color-primary);
      }
    `,
  ];

  @property() icon?: IconName;
  @property({ type: Boolean, reflect: true }) active = false;

  protected override render() {
    return html`<button type="button" role="menuitem">
      ${this.icon ? html`<ui-icon name=${this.icon}></ui-icon>` : nothing}<slot></slot>
    </button>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-dropdown-item': UiDropdownItem;
  }
}
