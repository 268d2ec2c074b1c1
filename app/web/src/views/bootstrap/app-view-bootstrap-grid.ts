import { consume } from '@lit/context';
import { localized } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import type { BootstrappedDataSource } from '../../bridge/commands.js';
import { localizationRuntimeContext } from '../../framework/contexts.js';
import type { LocalizationRuntime } from '../../framework/localization-runtime.js';
import { required } from '../../framework/required.js';
import { DATA_SOURCE_KIND_ICONS, sourceCardText } from '../../sources/source-texts.js';
import { borderBox, emit } from '../../ui/styles.js';
import '../../app/app-card-grid.js';
import '../../app/app-selectable-card.js';
import '../../ui/ui-icon.js';

export interface SelectDetail {
  index: number;
}

/** A configured source: its kind's icon, its title and description. */
@localized()
@customElement('app-view-bootstrap-source-card')
export class AppViewBootstrapSourceCard extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        height: 100%;
      }
      .title {
        display: flex;
        align-items: center;
        gap: var(--ui-size-2);
        min-width: 0;
        color: var(--ui-color-heading);
        font-weight: var(--ui-font-weight-bold);
      }
      .title span {
        overflow: hidden;
        text-overflow: ellipsis;
        white-space: nowrap;
      }
      .description {
        display: -webkit-box;
        -webkit-box-orient: vertical;
        -webkit-line-clamp: 2;
        overflow: hidden;
        color: var(--ui-color-muted);
        overflow-wrap: anywhere;
      }
    `,
  ];

  @required @property({ attribute: false }) source!: BootstrappedDataSource;
  @property({ type: Boolean }) selected = false;

  @consume({ context: localizationRuntimeContext, subscribe: true })
  @property({ attribute: false })
  localization?: LocalizationRuntime;

  protected override render() {
    const { data_source } = this.source;
    const text = this.localization
      ? sourceCardText(data_source, this.localization)
      : { title: '', description: '' };
    return html`<app-selectable-card ?selected=${this.selected} data-source-id=${this.source.source_id}>
      <div slot="header" class="title">
        <ui-icon name=${DATA_SOURCE_KIND_ICONS[data_source.type]}></ui-icon><span title=${text.title}>${text.title}</span>
      </div>
      <div class="description" title=${text.description}>${text.description}</div>
    </app-selectable-card>`;
  }
}

/** The configured sources as cards. */
@customElement('app-view-bootstrap-grid')
export class AppViewBootstrapGrid extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
    `,
  ];

  @property({ attribute: false }) sources: readonly BootstrappedDataSource[] = [];
  @property({ type: Number }) selectedIndex?: number;

  protected override render() {
    // A new function on every render, so the grid redraws its cards when the selection changes.
    const selectedIndex = this.selectedIndex;
    const renderCard = (source: BootstrappedDataSource, index: number) =>
      html`<app-view-bootstrap-source-card
        .source=${source}
        .selected=${index === selectedIndex}
        @click=${() => emit<SelectDetail>(this, 'select', { index })}
      ></app-view-bootstrap-source-card>`;
    return html`<app-card-grid item-width="400" item-height="130" .items=${this.sources} .renderItem=${renderCard}></app-card-grid>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-grid': AppViewBootstrapGrid;
    'app-view-bootstrap-source-card': AppViewBootstrapSourceCard;
  }
}
