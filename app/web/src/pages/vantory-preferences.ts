import { html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { AppElement } from '../framework/app-element.js';
import '../views/preferences/app-view-preferences.js';

@customElement('vantory-preferences')
export class VantoryPreferences extends AppElement {
  protected override renderEntrypoint() {
    return html`<app-view-preferences></app-view-preferences>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'vantory-preferences': VantoryPreferences;
  }
}
