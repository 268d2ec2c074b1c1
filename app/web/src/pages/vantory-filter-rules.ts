import { html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { AppElement } from '../framework/app-element.js';
import '../views/filter-rules/app-view-filter-rules.js';

@customElement('vantory-filter-rules')
export class VantoryFilterRules extends AppElement {
  protected override renderEntrypoint() {
    return html`<app-view-filter-rules></app-view-filter-rules>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'vantory-filter-rules': VantoryFilterRules;
  }
}
