// A page of the kit's elements, started like every page (window background,
// preferences, language), for screenshots in light and dark.
import { css, html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { AppElement } from '../../../app/web/src/framework/app-element.js';
import { ICONS, type IconName } from '../../../app/web/src/ui/icons.js';

const MARKDOWN = `### Markdown
A paragraph with **strong** and *emphasised* text, \`inline code\` and [a link](https://example.com/).

- first item
- second item`;

@customElement('test-kit')
export class TestKit extends AppElement {
  static override styles = [
    ...AppElement.styles,
    css`
      .columns {
        display: grid;
        grid-template-columns: 1fr 1fr;
        align-items: start;
        gap: var(--ui-size-3);
      }
      .column {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-3);
      }
      .row {
        display: flex;
        flex-wrap: wrap;
        align-items: center;
        gap: var(--ui-size-2);
      }
      .loading {
        display: block;
        height: 9rem;
      }
    `,
  ];

  protected override renderEntrypoint() {
    return html`<app-layout-with-title>
      <span slot="title">Kit</span>
      <span slot="subtitle">Every element of the kit once.</span>
      <div class="columns">
        <div class="column">
          <ui-card>
            <strong slot="header">Buttons</strong>
            <div class="row">
              <ui-button>Primary</ui-button>
              <ui-button variant="secondary">Secondary</ui-button>
              <ui-button variant="danger">Danger</ui-button>
              <ui-button disabled>Disabled</ui-button>
              <ui-popover .renderContent=${() => html`A popover`}
                ><ui-button variant="secondary">Popover</ui-button></ui-popover
              >
            </div>
          </ui-card>
          <ui-card>
            <strong slot="header">Icons</strong>
            <div class="row">
              ${(Object.keys(ICONS) as IconName[]).map((name) => html`<ui-icon name=${name} title=${name}></ui-icon>`)}
            </div>
          </ui-card>
          <ui-card>
            <ui-markdown-content .content=${MARKDOWN}></ui-markdown-content>
          </ui-card>
          <ui-card>
            <ui-empty-state>Nothing here yet.</ui-empty-state>
          </ui-card>
        </div>
        <div class="column">
          <ui-card>
            <strong slot="header">Form</strong>
            <ui-form>
              <ui-form-control>
                <ui-input value="user@example.com" placeholder="E-mail address"></ui-input>
              </ui-form-control>
              <ui-form-control invalid>
                <ui-input value="99999" placeholder="Port"></ui-input>
                <span slot="error">Port 99999 is out of range.</span>
              </ui-form-control>
              <ui-input-search placeholder="Search"></ui-input-search>
              <div class="row">
                <ui-checkbox checked>Checked</ui-checkbox>
                <ui-checkbox>Unchecked</ui-checkbox>
              </div>
              <ui-input-range
                .min=${0}
                .max=${255}
                .value=${100}
                .stops=${[
                  { value: 0, label: 'None' },
                  { value: 100, label: 'Default' },
                  { value: 255, label: 'All' },
                ]}
              ></ui-input-range>
            </ui-form>
          </ui-card>
          <ui-card>
            <div class="row">
              <ui-dropdown open
                >Choose<ui-dropdown-item slot="item" icon="check" active>One</ui-dropdown-item
                ><ui-dropdown-item slot="item" icon="trash">Two</ui-dropdown-item></ui-dropdown
              >
              <ui-loader label="Loading"></ui-loader>
            </div>
          </ui-card>
          <ui-card>
            <ui-loading-state class="loading" enabled label="Loading"><p>Behind the overlay</p></ui-loading-state>
          </ui-card>
        </div>
      </div>
    </app-layout-with-title>`;
  }
}
