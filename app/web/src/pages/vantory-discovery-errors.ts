import { html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { AppElement } from '../framework/app-element.js';
import '../views/discovery-errors/app-view-discovery-errors.js';

@customElement('vantory-discovery-errors')
export class VantoryDiscoveryErrors extends AppElement {
  protected override renderEntrypoint() {
    return html`<app-view-discovery-errors></app-view-discovery-errors>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'vantory-discovery-errors': VantoryDiscoveryErrors;
  }
}
