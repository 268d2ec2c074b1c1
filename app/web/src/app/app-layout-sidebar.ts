import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { borderBox } from '../ui/styles.js';
import '../framework/app-loading-state.js';
import '../ui/ui-card.js';

/** The sidebar card: as high as the window allows, its content scrolling, overlaid while `loading`. */
@customElement('app-layout-sidebar')
export class AppLayoutSidebar extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      ui-card {
        height: calc(100vh - 2 * var(--ui-size-4));
      }
      .header {
        color: var(--ui-color-heading);
        font-size: var(--ui-font-size-heading);
        font-weight: var(--ui-font-weight-bold);
        line-height: 1.2;
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) loading = false;

  protected override render() {
    return html`<app-loading-state on="card" .enabled=${this.loading}>
      <ui-card scrollable>
        <slot class="header" name="header" slot="header"></slot>
        <slot></slot>
        <slot name="footer" slot="footer"></slot>
      </ui-card>
    </app-loading-state>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-layout-sidebar': AppLayoutSidebar;
  }
}
