import { localized, msg, str } from '@lit/localize';
import { LitElement, css, html, nothing, type PropertyValues } from 'lit';
import { customElement, property, query, state } from 'lit/decorators.js';
import type { BootstrappedDataSource, DataSourceKind } from '../../bridge/commands.js';
import { dataSourceKindName } from '../../sources/source-texts.js';
import { borderBox } from '../../ui/styles.js';
import type { DataSourceFormElement, LoadingDetail, ValidateDetail } from './forms/data-source-form-element.js';
import { BootstrapHandler } from './source-list.js';
import '../../app/app-layout-sidebar.js';
import '../../ui/ui-empty-state.js';
import './app-view-bootstrap-source-form-buttons.js';
import './forms/app-view-bootstrap-source-email-inbox-form.js';
import './forms/app-view-bootstrap-source-browser-history-form.js';
import './forms/app-view-bootstrap-source-password-manager-form.js';

/** The form of the source being configured, with its buttons. */
@localized()
@customElement('app-view-bootstrap-sidebar')
export class AppViewBootstrapSidebar extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .hint {
        margin: var(--ui-size-2) 0 0;
        color: var(--ui-color-muted);
        font-size: var(--ui-font-size-small);
        font-weight: var(--ui-font-weight);
      }
      h2 {
        margin: 0;
        font-size: inherit;
      }
    `,
  ];

  @property() kind?: DataSourceKind;
  @property({ attribute: false }) source?: BootstrappedDataSource;

  @state() private isLoading = false;
  @state() private isValid = false;
  @query('.form') private form?: DataSourceFormElement<unknown>;

  /** Numbers new sources for the life of this data-source view. */
  private readonly bootstrapHandler = new BootstrapHandler();

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('kind') || changed.has('source')) {
      this.isLoading = false;
      this.isValid = this.source !== undefined;
    }
  }

  private heading(): string {
    const name = this.kind ? dataSourceKindName(this.kind) : msg('Data Source');
    return this.source ? msg(str`Edit ${name}`) : msg(str`Configure ${name}`);
  }

  protected override render() {
    return html`<app-layout-sidebar
      ?loading=${this.isLoading}
      @loading=${(event: CustomEvent<LoadingDetail>) => (this.isLoading = event.detail.isLoading)}
      @validate=${(event: CustomEvent<ValidateDetail>) => (this.isValid = event.detail.isValid)}
    >
      <div slot="header">
        <h2 id="heading">${this.heading()}</h2>
        ${this.kind ? html`<p class="hint">${msg('Clicking "Save" does not start scanning and analyzing your data sources yet.')}</p>` : nothing}
      </div>
      ${this.renderForm()}
      ${this.kind
        ? html`<app-view-bootstrap-source-form-buttons
            slot="footer"
            .existingSourceId=${this.source?.source_id}
            ?disabled=${this.isLoading || !this.isValid}
            @submit=${this.onSubmit}
          ></app-view-bootstrap-source-form-buttons>`
        : nothing}
    </app-layout-sidebar>`;
  }

  private renderForm() {
    switch (this.kind) {
      case 'email_inbox':
        return html`<app-view-bootstrap-source-email-inbox-form
          class="form"
          .source=${this.source}
          .bootstrapHandler=${this.bootstrapHandler}
        ></app-view-bootstrap-source-email-inbox-form>`;
      case 'browser_history':
        return html`<app-view-bootstrap-source-browser-history-form
          class="form"
          .source=${this.source}
          .bootstrapHandler=${this.bootstrapHandler}
        ></app-view-bootstrap-source-browser-history-form>`;
      case 'password_manager':
        return html`<app-view-bootstrap-source-password-manager-form
          class="form"
          .source=${this.source}
          .bootstrapHandler=${this.bootstrapHandler}
        ></app-view-bootstrap-source-password-manager-form>`;
      default:
        return html`<ui-empty-state>${msg('No data source selected.')}</ui-empty-state>`;
    }
  }

  private onSubmit(event: Event) {
    event.stopPropagation();
    void this.form?.submit();
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-sidebar': AppViewBootstrapSidebar;
  }
}
