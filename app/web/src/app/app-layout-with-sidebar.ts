import { LitElement, css, html, unsafeCSS } from 'lit';
import { customElement } from 'lit/decorators.js';
import { MEDIA_LARGE } from '../framework/breakpoints.js';
import { borderBox } from '../ui/styles.js';

/**
 * The main window's frame: content with a sticky header, and a sticky
 * sidebar. Scrolled content passes beneath the header, which fades out at
 * its lower edge.
 */
@customElement('app-layout-with-sidebar')
export class AppLayoutWithSidebar extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: grid;
        grid-template-columns: minmax(0, 65fr) minmax(0, 35fr);
        gap: var(--ui-size-6);
        align-items: start;
      }
      @media ${unsafeCSS(MEDIA_LARGE)} {
        :host {
          grid-template-columns: minmax(0, 75fr) minmax(0, 25fr);
        }
      }
      .content {
        display: flex;
        flex-direction: column;
        min-width: 0;
      }
      .header {
        position: sticky;
        top: calc(-1 * var(--ui-size-4));
        z-index: 5;
        margin-top: calc(-1 * var(--ui-size-4));
        padding-top: var(--ui-size-4);
        background: linear-gradient(to bottom, var(--ui-color-background) 80%, transparent);
      }
      .sidebar {
        position: sticky;
        top: 0;
        min-width: 0;
      }
    `,
  ];

  protected override render() {
    return html`<div class="content">
        <div class="header" part="header"><slot name="header"></slot></div>
        <main part="main"><slot></slot></main>
        <div class="footer" part="footer"><slot name="footer"></slot></div>
      </div>
      <aside class="sidebar" part="sidebar"><slot name="sidebar"></slot></aside>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-layout-with-sidebar': AppLayoutWithSidebar;
  }
}
