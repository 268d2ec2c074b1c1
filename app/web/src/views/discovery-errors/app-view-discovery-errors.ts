import '@lit-labs/virtualizer';
import { localized, msg } from '@lit/localize';
import { Task } from '@lit/task';
import { LitElement, css, html } from 'lit';
import { customElement } from 'lit/decorators.js';
import type { DataSourceErrors } from '../../bridge/commands.js';
import { renderAppError } from '../../errors/app-error.js';
import { readDiscoveryErrors } from '../../errors/page-commands.js';
import { borderBox } from '../../ui/styles.js';
import '../../app/app-layout-with-title.js';
import '../../framework/app-loader.js';
import '../../ui/ui-empty-state.js';
import './app-view-discovery-errors-data-source.js';

const renderSource = (errors: DataSourceErrors) =>
  html`<app-view-discovery-errors-data-source .errors=${errors}></app-view-discovery-errors-data-source>`;

/** The errors of the last discovery, one card per data source; read once per page start. */
@localized()
@customElement('app-view-discovery-errors')
export class AppViewDiscoveryErrors extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      app-loader {
        height: 60vh;
      }
      .sources {
        display: block;
        padding-bottom: var(--ui-size-4);
      }
    `,
  ];

  private readonly errorsTask = new Task<[], DataSourceErrors[] | null>(this, {
    task: async (_args, { signal }) => {
      signal.throwIfAborted();
      const errors = await readDiscoveryErrors();
      signal.throwIfAborted();
      return errors;
    },
    args: () => [],
  });

  protected override render() {
    return html`<app-layout-with-title>
      <span slot="title">${msg('Discovery Errors')}</span>
      <span slot="subtitle"
        >${msg(
          'During the search for accounts in your data sources, errors could be encountered. You can review these errors below and take any necessary actions to resolve them.',
        )}</span
      >
      ${this.errorsTask.render({
        initial: () => html`<app-loader animation="vantory"></app-loader>`,
        pending: () => html`<app-loader animation="vantory"></app-loader>`,
        error: (error) => renderAppError(error),
        complete: (sources) =>
          sources === null || sources.length === 0
            ? html`<ui-empty-state>${msg('No discovery errors found.')}</ui-empty-state>`
            : html`<lit-virtualizer class="sources" .items=${sources} .renderItem=${renderSource}></lit-virtualizer>`,
      })}
    </app-layout-with-title>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-discovery-errors': AppViewDiscoveryErrors;
  }
}
