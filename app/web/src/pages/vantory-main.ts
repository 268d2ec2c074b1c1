import { html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { AppElement } from '../framework/app-element.js';

// The window's views arrive with their own changes; until then the page
// starts like every other and shows an empty frame.
@customElement('vantory-main')
export class VantoryMain extends AppElement {
  protected override renderEntrypoint() {
    return html`<ui-layout></ui-layout>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'vantory-main': VantoryMain;
  }
}
