import { consume } from '@lit/context';
import { localized, msg } from '@lit/localize';
import { LitElement, css, html, nothing } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { localizationRuntimeContext, minConfidenceThresholdContext } from '../../framework/contexts.js';
import type { LocalizationRuntime } from '../../framework/localization-runtime.js';
import { required } from '../../framework/required.js';
import { borderBox, emit } from '../../ui/styles.js';
import {
  isSameElement,
  localizeServiceText,
  visibleUsageStatus,
  type AccountElement,
  type ServiceNames,
} from './discovery-model.js';
import './app-view-discovery-element-parts.js';
import '../../app/app-card-grid.js';
import '../../app/app-selectable-card.js';
import '../../ui/ui-empty-state.js';

export interface ElementSelectDetail {
  element: AccountElement;
}

/** The name of an element's service in the active language. */
export function elementServiceName(element: AccountElement, localization: LocalizationRuntime | undefined): string {
  return localizeServiceText(element.service.value.name, (tags) => localization?.matchLocale(tags));
}

/** The elements' service names in the active language. */
export function serviceNamesIn(localization: LocalizationRuntime | undefined): ServiceNames {
  return { language: localization?.getLocale() ?? '', nameOf: (element) => elementServiceName(element, localization) };
}

/** One account or service: icon, name, usage badge and identifier. */
@localized()
@customElement('app-view-discovery-element-card')
export class AppViewDiscoveryElementCard extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        height: 100%;
      }
      .card {
        display: flex;
        align-items: center;
        gap: var(--ui-size-3);
        min-width: 0;
        height: 100%;
      }
      .text {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-1);
        min-width: 0;
        flex: 1 1 auto;
      }
      .title {
        display: flex;
        align-items: center;
        gap: var(--ui-size-2);
        min-width: 0;
      }
      .name {
        flex: 0 1 auto;
        min-width: 0;
        overflow: hidden;
        text-overflow: ellipsis;
        white-space: nowrap;
        color: var(--ui-color-heading);
        font-weight: var(--ui-font-weight-bold);
      }
      app-view-discovery-element-badge {
        flex: none;
      }
      .identifier {
        overflow: hidden;
        text-overflow: ellipsis;
        white-space: nowrap;
        color: var(--ui-color-muted);
      }
    `,
  ];

  @required @property({ attribute: false }) element!: AccountElement;
  @property({ type: Boolean }) selected = false;

  @consume({ context: minConfidenceThresholdContext, subscribe: true })
  @property({ attribute: false })
  threshold = 0;

  @consume({ context: localizationRuntimeContext, subscribe: true })
  @property({ attribute: false })
  localization?: LocalizationRuntime;

  protected override render() {
    const { element, threshold } = this;
    const name = elementServiceName(element, this.localization);
    const status = visibleUsageStatus(element.usage_status, threshold);
    const identifier = element.identifier && element.identifier.confidence >= threshold ? element.identifier.value : undefined;
    return html`<app-selectable-card ?selected=${this.selected} data-element="${element.type}-${element.index}">
      <div class="card">
        <app-view-discovery-element-icon .service=${element.service.value} name=${name}></app-view-discovery-element-icon>
        <div class="text">
          <div class="title">
            <span class="name" title=${name}>${name}</span>
            ${status ? html`<app-view-discovery-element-badge .status=${status}></app-view-discovery-element-badge>` : nothing}
          </div>
          ${identifier !== undefined ? html`<div class="identifier" title=${identifier}>${identifier}</div>` : nothing}
        </div>
      </div>
    </app-selectable-card>`;
  }
}

/** The visible elements as cards; a click selects one, a second click on it clears the selection. */
@localized()
@customElement('app-view-discovery-grid')
export class AppViewDiscoveryGrid extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
    `,
  ];

  @property({ attribute: false }) elements: readonly AccountElement[] = [];
  @property({ attribute: false }) selected?: AccountElement;

  protected override render() {
    if (this.elements.length === 0) return html`<ui-empty-state>${msg('No accounts found.')}</ui-empty-state>`;
    const selected = this.selected;
    const renderCard = (element: AccountElement) =>
      html`<app-view-discovery-element-card
        .element=${element}
        .selected=${isSameElement(element, selected)}
        @click=${() => emit<ElementSelectDetail>(this, 'select', { element })}
      ></app-view-discovery-element-card>`;
    return html`<app-card-grid
      item-width="450"
      item-height="115"
      preserve="aspect-ratio"
      .items=${this.elements}
      .renderItem=${renderCard}
    ></app-card-grid>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-discovery-grid': AppViewDiscoveryGrid;
    'app-view-discovery-element-card': AppViewDiscoveryElementCard;
  }
}
