import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { required } from '../../framework/required.js';
import type { Notice } from './notices.js';
import { borderBox } from '../../ui/styles.js';
import '../../ui/ui-card.js';
import '../../ui/ui-empty-state.js';

/** One package: a disclosure with its licence expression and text. */
@localized()
@customElement('app-view-notices-license')
export class AppViewNoticesLicense extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      summary {
        display: block;
        padding: var(--ui-control-padding);
        border-radius: var(--ui-border-radius);
        box-shadow: var(--ui-elevation-1);
        background: var(--ui-color-secondary);
        color: var(--ui-color-secondary-inverse);
        font-weight: var(--ui-font-weight-medium);
        text-align: left;
        cursor: pointer;
        list-style: none;
        transition: background-color var(--ui-transition);
      }
      summary::-webkit-details-marker {
        display: none;
      }
      summary::marker {
        content: '';
      }
      summary:hover,
      summary:focus-visible {
        background: var(--ui-color-secondary-active);
      }
      summary:focus-visible {
        outline: var(--ui-border-width) solid var(--ui-color-primary-active);
        outline-offset: var(--ui-border-width);
      }
      details[open] summary {
        margin-bottom: var(--ui-size-1);
      }
      h2 {
        margin: 0;
        color: var(--ui-color-heading);
        font-size: var(--ui-font-size-heading);
      }
      pre {
        margin: var(--ui-size-3) 0 0;
        font-family: var(--ui-font-family-sans-serif);
        font-size: var(--ui-font-size-small);
        white-space: pre-wrap;
        overflow-wrap: anywhere;
      }
    `,
  ];

  @required @property({ attribute: false }) license!: Notice;

  protected override render() {
    const { name, version, license, licenseText } = this.license;
    return html`<details>
      <summary>${name} ${version}</summary>
      <ui-card>
        <h2>${license}</h2>
        ${licenseText === null
          ? html`<ui-empty-state>${msg('No license text available.')}</ui-empty-state>`
          : html`<pre>${licenseText}</pre>`}
      </ui-card>
    </details>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-notices-license': AppViewNoticesLicense;
  }
}
