import { LitElement, css, html, unsafeCSS } from 'lit';
import { customElement } from 'lit/decorators.js';
import { MEDIA_LARGE } from '../framework/breakpoints.js';
import { borderBox } from '../ui/styles.js';

/** A top bar: the title takes the free space, the actions share the rest; stacked on narrow windows. */
@customElement('app-layout-topbar')
export class AppLayoutTopbar extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-3);
        margin-bottom: var(--ui-size-4);
      }
      .title {
        flex: 1 1 auto;
        min-width: 0;
      }
      .actions {
        display: flex;
        gap: var(--ui-size-2);
      }
      ::slotted([slot='action']) {
        flex: 1 1 0;
      }
      @media ${unsafeCSS(MEDIA_LARGE)} {
        :host {
          flex-direction: row;
          align-items: center;
        }
      }
    `,
  ];

  protected override render() {
    return html`<div class="title"><slot name="title"></slot></div>
      <div class="actions"><slot name="action"></slot></div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-layout-topbar': AppLayoutTopbar;
  }
}
