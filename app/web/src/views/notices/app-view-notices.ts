import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { NOTICES, type Notice } from './notices.js';
import { borderBox } from '../../ui/styles.js';
import '../../app/app-layout-with-title.js';
import './app-view-notices-license.js';

@localized()
@customElement('app-view-notices')
export class AppViewNotices extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .licenses {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-2);
      }
    `,
  ];

  /** The list shown; the one compiled into the page unless set. */
  @property({ attribute: false }) notices: readonly Notice[] = NOTICES;

  protected override render() {
    return html`<app-layout-with-title>
      <span slot="title">${msg('Notices')}</span>
      <span slot="subtitle">${msg('Vantory uses third-party software which has been acknowledged here.')}</span>
      <div class="licenses">
        ${this.notices.map(
          (notice) => html`<app-view-notices-license .license=${notice}></app-view-notices-license>`,
        )}
      </div>
    </app-layout-with-title>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-notices': AppViewNotices;
  }
}
