import { LitElement, css, html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { borderBox } from '../ui/styles.js';
import '../ui/ui-layout.js';
import './app-layout-topbar.js';

/** The frame of a secondary window: a heading with a subtitle, actions, and the content below. */
@customElement('app-layout-with-title')
export class AppLayoutWithTitle extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      h1 {
        margin: 0;
        color: var(--ui-color-primary);
        font-size: var(--ui-font-size-heading);
        font-weight: var(--ui-font-weight-bold);
        line-height: 1.2;
      }
      .subtitle {
        margin: var(--ui-size-1) 0 0;
        color: var(--ui-color-muted);
      }
    `,
  ];

  protected override render() {
    return html`<ui-layout>
      <app-layout-topbar>
        <div slot="title">
          <h1><slot name="title"></slot></h1>
          <p class="subtitle"><slot name="subtitle"></slot></p>
        </div>
        <slot name="action" slot="action"></slot>
      </app-layout-topbar>
      <slot></slot>
    </ui-layout>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-layout-with-title': AppLayoutWithTitle;
  }
}
