import { LitElement, css, html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { borderBox } from './styles.js';

/** The page frame and the page's scrolling box. */
@customElement('ui-layout')
export class UiLayout extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        position: fixed;
        inset: 0;
        overflow: auto;
        overscroll-behavior: none;
        scrollbar-gutter: stable both-edges;
        margin: 0;
        padding: var(--ui-size-4);
        background: var(--ui-color-background);
        color: var(--ui-color-text);
        font-family: var(--ui-font-family-sans-serif);
        font-size: var(--ui-font-size);
        font-weight: var(--ui-font-weight);
      }
      ::selection {
        background: var(--ui-text-selection-color);
      }
      ::slotted(*)::selection {
        background: var(--ui-text-selection-color);
      }
    `,
  ];

  protected override render() {
    return html`<slot></slot>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-layout': UiLayout;
  }
}
