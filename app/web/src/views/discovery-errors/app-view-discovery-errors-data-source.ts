import '@lit-labs/virtualizer';
import { localized, msg } from '@lit/localize';
import { LitElement, type PropertyValues, css, html, nothing } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import type { DataSourceErrors } from '../../bridge/commands.js';
import { CommandError, type JsonRecord } from '../../errors/page-error.js';
import { localizationRuntimeContext } from '../../framework/contexts.js';
import type { LocalizationRuntime } from '../../framework/localization-runtime.js';
import { consumeRequired, required } from '../../framework/required.js';
import { sourceCardText } from '../../sources/source-texts.js';
import { borderBox } from '../../ui/styles.js';
import '../../errors/app-error.js';
import '../../ui/ui-card.js';

type Group = 'collect' | 'elements';

/**
 * One data source's errors of the last discovery: errors that stopped the
 * source, and errors of single items, each behind a disclosure. Only the
 * boxes near the visible part of the window are rendered, so thousands open
 * as quickly as a few.
 */
const renderError = (error: unknown) => html`<div class="error"><app-error .error=${error}></app-error></div>`;

@localized()
@customElement('app-view-discovery-errors-data-source')
export class AppViewDiscoveryErrorsDataSource extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        width: 100%;
        margin-bottom: var(--ui-size-4);
      }
      hgroup {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-1);
        margin: 0;
      }
      h2 {
        margin: 0;
        color: var(--ui-color-primary);
        font-size: var(--ui-font-size-heading);
        overflow-wrap: anywhere;
      }
      p {
        margin: 0;
        color: var(--ui-color-muted);
        font-size: var(--ui-font-size);
        overflow-wrap: anywhere;
      }
      details {
        margin-top: var(--ui-size-4);
      }
      summary {
        font-weight: var(--ui-font-weight-bold);
        cursor: pointer;
      }
      .errors {
        display: block;
        width: 100%;
      }
      .error {
        width: 100%;
        padding-top: var(--ui-size-3);
      }
    `,
  ];

  @required @property({ attribute: false }) errors!: DataSourceErrors;

  @consumeRequired(localizationRuntimeContext)
  readonly localizationRuntime!: LocalizationRuntime;

  @state() private open = new Set<Group>();
  // Made once per record: a new list each render would make the list element
  // lay out and render its boxes anew on every toggle.
  private collectErrors: CommandError[] = [];
  private collectElementErrors: CommandError[] = [];

  protected override willUpdate(changed: PropertyValues<this>) {
    if (changed.has('errors')) {
      this.collectErrors = this.errors.collect_errors.map(
        (error) => new CommandError('vantory_collect', error as JsonRecord),
      );
      this.collectElementErrors = this.errors.collect_element_errors.map(
        (error) => new CommandError('vantory_collect_element', error as JsonRecord),
      );
    }
  }

  private onToggle(group: Group, event: Event) {
    const open = new Set(this.open);
    if ((event.target as HTMLDetailsElement).open) open.add(group);
    else open.delete(group);
    this.open = open;
  }

  private renderGroup(group: Group, summary: string, errors: CommandError[]) {
    if (errors.length === 0) return nothing;
    return html`<details class=${group} @toggle=${(event: Event) => this.onToggle(group, event)}>
      <summary>${summary}</summary>
      ${this.open.has(group)
        ? // The list element finds the window's scrolling box when it is
          // attached; a list made inside a template not yet attached would not.
          html`<lit-virtualizer class="errors" .items=${errors} .renderItem=${renderError}></lit-virtualizer>`
        : nothing}
    </details>`;
  }

  protected override render() {
    const { title, description } = sourceCardText(this.errors.data_source, this.localizationRuntime);
    return html`<ui-card>
      <hgroup>
        <h2>${title}</h2>
        <p>${description}</p>
      </hgroup>
      ${this.renderGroup('collect', msg('Collection Errors'), this.collectErrors)}
      ${this.renderGroup('elements', msg('Processing Errors'), this.collectElementErrors)}
    </ui-card>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-discovery-errors-data-source': AppViewDiscoveryErrorsDataSource;
  }
}
