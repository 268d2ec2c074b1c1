import { localized, msg } from '@lit/localize';
import { LitElement, css, html, type PropertyValues } from 'lit';
import { customElement, query, state } from 'lit/decorators.js';
import type { BootstrappedDataSource } from '../../bridge/commands.js';
import { confirm } from '../../bridge/shell.js';
import { clearLastDiscoveryErrors } from '../../errors/page-commands.js';
import { borderBox, emit } from '../../ui/styles.js';
import type { HighlightDetail } from './app-view-bootstrap-explanation.js';
import type { SelectDetail } from './app-view-bootstrap-grid.js';
import type { DeleteDetail } from './app-view-bootstrap-source-form-buttons.js';
import type { AppViewBootstrapTopbar, CreateDetail, ExplanationButton } from './app-view-bootstrap-topbar.js';
import type { BootstrapDetail, TouchDetail } from './forms/data-source-form-element.js';
import {
  mergeSources,
  removeSource,
  selectedSource,
  selectionKind,
  toggledSelection,
  type SidebarSelection,
} from './source-list.js';
import '../../app/app-layout-with-sidebar.js';
import './app-view-bootstrap-explanation.js';
import './app-view-bootstrap-grid.js';
import './app-view-bootstrap-highlight-arrow.js';
import './app-view-bootstrap-sidebar.js';
import './app-view-bootstrap-topbar.js';

export interface DiscoverDetail {
  sources: BootstrappedDataSource[];
}

/**
 * The data-source view: the configured sources, the form of the one being
 * configured, and "Discover Accounts". Everything here lives only as long as
 * the view is shown.
 */
@localized()
@customElement('app-view-bootstrap')
export class AppViewBootstrap extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
    `,
  ];

  @state() sources: BootstrappedDataSource[] = [];
  @state() sidebarSelection: SidebarSelection;
  @state() isSidebarFormTouched = false;
  @state() highlightedExplanationButton?: ExplanationButton;
  private highlightedStep?: Element;

  @query('app-view-bootstrap-topbar') private topbar?: AppViewBootstrapTopbar;

  override connectedCallback(): void {
    super.connectedCallback();
    // The errors window shows the errors of the last discovery only while its results are shown.
    clearLastDiscoveryErrors().catch((error: unknown) => console.warn('The discovery errors could not be cleared:', error));
  }

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('sidebarSelection')) this.isSidebarFormTouched = false;
  }

  private readonly highlightBoxes = () => {
    const button = this.highlightedExplanationButton;
    const step = this.highlightedStep;
    return {
      from: button && step?.isConnected ? step.getBoundingClientRect() : undefined,
      to: button ? this.topbar?.buttonBox(button) : undefined,
    };
  };

  protected override render() {
    const kind = selectionKind(this.sidebarSelection, this.sources);
    const source = selectedSource(this.sidebarSelection, this.sources);
    const selection = this.sidebarSelection;
    return html`<app-layout-with-sidebar
        @create=${this.onCreate}
        @select=${this.onSelect}
        @highlight=${this.onHighlight}
        @bootstrap=${this.onBootstrap}
        @touch=${(event: CustomEvent<TouchDetail>) => (this.isSidebarFormTouched = event.detail.isTouched)}
        @delete=${this.onDelete}
      >
        <app-view-bootstrap-topbar
          slot="header"
          ?can-discover=${this.sources.length > 0}
          .selectedKind=${kind}
          @discover=${this.onDiscover}
        ></app-view-bootstrap-topbar>
        ${this.sources.length === 0
          ? html`<app-view-bootstrap-explanation></app-view-bootstrap-explanation>`
          : html`<app-view-bootstrap-grid
              .sources=${this.sources}
              .selectedIndex=${selection && 'existing' in selection ? selection.existing : undefined}
            ></app-view-bootstrap-grid>`}
        <app-view-bootstrap-sidebar slot="sidebar" .kind=${kind} .source=${source}></app-view-bootstrap-sidebar>
      </app-layout-with-sidebar>
      <app-view-bootstrap-highlight-arrow
        .boxes=${this.highlightedExplanationButton ? () => this.highlightBoxes() : undefined}
      ></app-view-bootstrap-highlight-arrow>`;
  }

  /** Changes what the sidebar shows, asking first when its form holds unsaved changes. */
  private async select(requested: SidebarSelection) {
    if (this.isSidebarFormTouched) {
      let discard = false;
      try {
        discard = await confirm(msg('You have unsaved changes. Are you sure you want to discard them?'), {
          title: msg('Unsaved Changes'),
          kind: 'error',
          okLabel: msg('Ok'),
          cancelLabel: msg('Cancel'),
        });
      } catch (error) {
        console.error('The confirmation could not be shown:', error);
      }
      if (!discard) return;
    }
    this.sidebarSelection = toggledSelection(this.sidebarSelection, requested);
    this.isSidebarFormTouched = false;
  }

  private onCreate(event: CustomEvent<CreateDetail>) {
    event.stopPropagation();
    void this.select({ create: event.detail.type });
  }

  private onSelect(event: CustomEvent<SelectDetail>) {
    event.stopPropagation();
    void this.select({ existing: event.detail.index });
  }

  private onHighlight(event: CustomEvent<HighlightDetail>) {
    event.stopPropagation();
    this.highlightedExplanationButton = event.detail.type;
    this.highlightedStep = event.detail.type ? (event.composedPath()[0] as Element) : undefined;
  }

  private onBootstrap(event: CustomEvent<BootstrapDetail>) {
    event.stopPropagation();
    this.sources = mergeSources(this.sources, event.detail.sources);
    this.sidebarSelection = undefined;
  }

  private onDelete(event: CustomEvent<DeleteDetail>) {
    event.stopPropagation();
    const { sources, selection } = removeSource(this.sources, this.sidebarSelection, event.detail.existingSourceId);
    this.sources = sources;
    this.sidebarSelection = selection;
  }

  private onDiscover(event: Event) {
    event.stopPropagation();
    if (this.sources.length === 0) return;
    emit<DiscoverDetail>(this, 'discover', { sources: this.sources });
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap': AppViewBootstrap;
  }
}
