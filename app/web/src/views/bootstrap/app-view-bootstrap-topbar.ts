import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property, query, state } from 'lit/decorators.js';
import type { DataSourceKind } from '../../bridge/commands.js';
import { DATA_SOURCE_KINDS, DATA_SOURCE_KIND_ICONS, dataSourceKindName } from '../../sources/source-texts.js';
import type { DropdownToggleDetail } from '../../ui/ui-dropdown.js';
import { borderBox, emit } from '../../ui/styles.js';
import '../../app/app-layout-topbar.js';
import '../../ui/ui-button.js';
import '../../ui/ui-dropdown.js';
import '../../ui/ui-dropdown-item.js';

export type ExplanationButton = 'configureDataSource' | 'discoverAccounts';

export interface CreateDetail {
  type: DataSourceKind;
}

/** "Discover Accounts" and the menu of source kinds to configure. */
@localized()
@customElement('app-view-bootstrap-topbar')
export class AppViewBootstrapTopbar extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      h1 {
        margin: 0;
        color: var(--ui-color-primary);
        font-size: var(--ui-font-size-heading);
        font-weight: var(--ui-font-weight-bold);
        line-height: 1.2;
      }
    `,
  ];

  @property({ type: Boolean, attribute: 'can-discover' }) canDiscover = false;
  @property() selectedKind?: DataSourceKind;

  @state() private menuOpen = false;
  @query('#discover-accounts') private discoverButton!: HTMLElement;
  @query('#configure-data-source') private configureMenu!: HTMLElement;

  /** Where a button is on screen, for the explanation's arrow. */
  buttonBox(button: ExplanationButton): DOMRect | undefined {
    const element = button === 'discoverAccounts' ? this.discoverButton : this.configureMenu;
    return element?.getBoundingClientRect();
  }

  protected override render() {
    return html`<app-layout-topbar>
      <h1 slot="title">${msg('Configure Data Sources')}</h1>
      <ui-button slot="action" id="discover-accounts" ?disabled=${!this.canDiscover} @click=${this.onDiscover}>
        ${msg('Discover Accounts')}
      </ui-button>
      <ui-dropdown
        slot="action"
        id="configure-data-source"
        .open=${this.menuOpen}
        @toggle=${(event: CustomEvent<DropdownToggleDetail>) => (this.menuOpen = event.detail.open)}
      >
        ${msg('Configure Data Source')}
        ${DATA_SOURCE_KINDS.map(
          (kind) =>
            html`<ui-dropdown-item
              slot="item"
              id="configure-${kind}"
              icon=${DATA_SOURCE_KIND_ICONS[kind]}
              ?active=${kind === this.selectedKind}
              @click=${() => this.onCreate(kind)}
              >${dataSourceKindName(kind)}...</ui-dropdown-item
            >`,
        )}
      </ui-dropdown>
    </app-layout-topbar>`;
  }

  private onDiscover(event: Event) {
    event.stopPropagation();
    emit(this, 'discover', null);
  }

  private onCreate(kind: DataSourceKind) {
    this.menuOpen = false;
    emit<CreateDetail>(this, 'create', { type: kind });
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-topbar': AppViewBootstrapTopbar;
  }
}
