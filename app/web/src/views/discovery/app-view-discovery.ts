import { ContextProvider, consume } from '@lit/context';
import { localized, msg, str } from '@lit/localize';
import { LitElement, css, html, type PropertyValues } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { openFilterRulesWindow, type Discovery, type Preferences } from '../../bridge/commands.js';
import { localizationRuntimeContext, minConfidenceThresholdContext, preferencesContext } from '../../framework/contexts.js';
import type { LocalizationRuntime } from '../../framework/localization-runtime.js';
import { required } from '../../framework/required.js';
import { DebounceController } from '../../framework/timers.js';
import type { SearchDetail } from '../../ui/ui-input-search.js';
import { borderBox, emit } from '../../ui/styles.js';
import {
  confidenceThreshold,
  discoveryResults,
  isSameElement,
  type AccountElement,
  type ElementIndex,
} from './discovery-model.js';
import { serviceNamesIn, type ElementSelectDetail } from './app-view-discovery-grid.js';
import type { ToggleDetail } from './app-view-discovery-element-toggle-hidden-button.js';
import './app-view-discovery-element-toggle-hidden-button.js';
import './app-view-discovery-grid.js';
import './app-view-discovery-sidebar.js';
import '../../app/app-layout-topbar.js';
import '../../app/app-layout-with-sidebar.js';
import '../../ui/ui-button.js';
import '../../ui/ui-input-search.js';

export interface SearchTermDetail {
  searchTerm: string;
}

/** The search field (applied half a second after the last keystroke) and "Filters ...". */
@localized()
@customElement('app-view-discovery-topbar')
export class AppViewDiscoveryTopbar extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      ui-input-search {
        width: 100%;
      }
    `,
  ];

  /** The number of visible elements. */
  @property({ type: Number }) count = 0;

  @consume({ context: localizationRuntimeContext, subscribe: true })
  @property({ attribute: false })
  localization?: LocalizationRuntime;

  private readonly search = new DebounceController<[string]>(this, {
    run: (searchTerm) => emit<SearchTermDetail>(this, 'search', { searchTerm }),
  });

  protected override render() {
    const count = this.localization?.formatNumber(this.count) ?? String(this.count);
    return html`<app-layout-topbar>
      <ui-input-search
        slot="title"
        id="search"
        placeholder=${msg(str`Search ${count} accounts...`)}
        @input=${(event: CustomEvent<SearchDetail>) => {
          event.stopPropagation();
          this.search.run(event.detail.term);
        }}
      ></ui-input-search>
      <ui-button slot="action" id="filters" variant="secondary" @click=${this.openFilters}>${msg('Filters ...')}</ui-button>
    </app-layout-topbar>`;
  }

  private openFilters() {
    openFilterRulesWindow().catch((error: unknown) => console.warn('The filter rules could not be opened:', error));
  }
}

/**
 * The result of a discovery: accounts worth attention first, searchable,
 * values below the minimum confidence hidden until asked for, and the
 * details of the selected one beside them.
 */
@localized()
@customElement('app-view-discovery')
export class AppViewDiscovery extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .footer {
        padding: var(--ui-size-2) 0 var(--ui-size-4);
      }
    `,
  ];

  @required @property({ attribute: false }) discovery!: Discovery;

  @state() searchTerm = '';
  @state() showHiddenValues = false;
  @state() selectedAccountElement?: AccountElement;

  @consume({ context: preferencesContext, subscribe: true })
  @property({ attribute: false })
  preferences?: Preferences;

  @consume({ context: localizationRuntimeContext, subscribe: true })
  @property({ attribute: false })
  localization?: LocalizationRuntime;

  /** In order once, when the result arrives; later threshold changes re-filter only. */
  private results?: ElementIndex;
  /**
   * The visible elements and what the minimum confidence hides of the
   * searched ones, taken again only when what they depend on changed: a
   * click on a card must not lay the grid out anew.
   */
  private filtered?: { key: string; results: ElementIndex; visible: AccountElement[]; hidden: number };
  private readonly thresholdProvider = new ContextProvider(this, { context: minConfidenceThresholdContext, initialValue: 0 });

  private get minimumConfidence(): number {
    return this.preferences?.minimumConfidence ?? 0;
  }

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('discovery')) {
      this.results = discoveryResults(this.discovery, this.minimumConfidence, serviceNamesIn(this.localization));
      this.selectedAccountElement = undefined;
    }
    this.thresholdProvider.setValue(confidenceThreshold(this.minimumConfidence, this.showHiddenValues));
  }

  private filter(): { visible: AccountElement[]; hidden: number } {
    const results = this.results;
    if (!results) return { visible: [], hidden: 0 };
    const names = serviceNamesIn(this.localization);
    const query = { term: this.searchTerm, minimumConfidence: this.minimumConfidence, showHiddenValues: this.showHiddenValues };
    const key = JSON.stringify([query, names.language]);
    if (this.filtered?.key !== key || this.filtered.results !== results) {
      const { visible: found, hidden } = results.filter(query, names);
      const previous = this.filtered?.visible;
      // The same cards (another language, say): the grid keeps them.
      const same = previous?.length === found.length && previous.every((element, index) => element === found[index]);
      this.filtered = { key, results, visible: same ? previous : found, hidden };
    }
    return this.filtered;
  }

  protected override render() {
    const { visible, hidden } = this.filter();
    return html`<app-layout-with-sidebar>
      <app-view-discovery-topbar
        slot="header"
        .count=${visible.length}
        @search=${(event: CustomEvent<SearchTermDetail>) => {
          event.stopPropagation();
          this.searchTerm = event.detail.searchTerm;
        }}
      ></app-view-discovery-topbar>
      <app-view-discovery-grid
        .elements=${visible}
        .selected=${this.selectedAccountElement}
        @select=${this.onSelect}
      ></app-view-discovery-grid>
      <div slot="footer" class="footer">
        <app-view-discovery-element-toggle-hidden-button
          .count=${hidden}
          .shown=${this.showHiddenValues}
          @toggle=${this.onToggle}
        ></app-view-discovery-element-toggle-hidden-button>
      </div>
      <app-view-discovery-sidebar slot="sidebar" .element=${this.selectedAccountElement}></app-view-discovery-sidebar>
    </app-layout-with-sidebar>`;
  }

  private onSelect(event: CustomEvent<ElementSelectDetail>) {
    event.stopPropagation();
    const { element } = event.detail;
    this.selectedAccountElement = isSameElement(element, this.selectedAccountElement) ? undefined : element;
  }

  private onToggle(event: CustomEvent<ToggleDetail>) {
    event.stopPropagation();
    this.showHiddenValues = event.detail.show;
    const selected = this.selectedAccountElement;
    if (!this.showHiddenValues && selected && selected.highest_confidence < this.minimumConfidence) {
      this.selectedAccountElement = undefined;
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-discovery': AppViewDiscovery;
    'app-view-discovery-topbar': AppViewDiscoveryTopbar;
  }
}
