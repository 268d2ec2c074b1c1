import { html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { AppElement } from '../framework/app-element.js';
import '../views/notices/app-view-notices.js';

@customElement('vantory-notices')
export class VantoryNotices extends AppElement {
  protected override renderEntrypoint() {
    return html`<app-view-notices></app-view-notices>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'vantory-notices': VantoryNotices;
  }
}
