import { ContextProvider, consume } from '@lit/context';
import { localized, msg } from '@lit/localize';
import { LitElement, css, html, nothing, type PropertyValues } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { openUrl, type AccountSliceMeta, type Preferences } from '../../bridge/commands.js';
import { localizationRuntimeContext, minConfidenceThresholdContext, preferencesContext } from '../../framework/contexts.js';
import type { LocalizationRuntime } from '../../framework/localization-runtime.js';
import { required } from '../../framework/required.js';
import type { LinkDetail } from '../../ui/ui-markdown-content.js';
import { borderBox } from '../../ui/styles.js';
import {
  confidenceThreshold,
  detailsHiddenCount,
  localizeServiceText,
  visibleUsageStatus,
  type AccountElement,
} from './discovery-model.js';
import { elementServiceName } from './app-view-discovery-grid.js';
import type { ToggleDetail } from './app-view-discovery-element-toggle-hidden-button.js';
import { usedLanguageModel } from './source-tree.js';
import './app-view-discovery-element-parts.js';
import './app-view-discovery-element-toggle-hidden-button.js';
import './app-view-discovery-source-tree.js';
import '../../app/app-layout-sidebar.js';
import '../../app/app-tooltip.js';
import '../../ui/ui-button-meta.js';
import '../../ui/ui-empty-state.js';
import '../../ui/ui-icon.js';
import '../../ui/ui-markdown-content.js';
import '../../ui/ui-popover.js';

function open(url: string) {
  openUrl(url).catch((error: unknown) => console.warn('The address was not opened:', error));
}

/** Icon, name (its origins on hover), web site, usage badge and description of the service. */
@localized()
@customElement('app-view-discovery-element-details-header')
export class AppViewDiscoveryElementDetailsHeader extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .head {
        display: flex;
        align-items: center;
        gap: var(--ui-size-3);
        min-width: 0;
      }
      .title {
        display: flex;
        flex-direction: column;
        align-items: flex-start;
        gap: var(--ui-size-1);
        min-width: 0;
      }
      .name-row {
        display: flex;
        align-items: center;
        gap: var(--ui-size-2);
        max-width: 100%;
      }
      h2 {
        margin: 0;
        color: var(--ui-color-heading);
        font-size: var(--ui-font-size-heading);
        line-height: 1.2;
        overflow-wrap: break-word;
        word-break: break-word;
      }
      .sources {
        max-height: 50vh;
        overflow-y: auto;
      }
      .description {
        margin: var(--ui-size-3) 0 0;
        color: var(--ui-color-muted);
        font-size: var(--ui-font-size);
        font-weight: var(--ui-font-weight);
      }
    `,
  ];

  @required @property({ attribute: false }) element!: AccountElement;

  @consume({ context: minConfidenceThresholdContext, subscribe: true })
  @property({ attribute: false })
  threshold = 0;

  @consume({ context: localizationRuntimeContext, subscribe: true })
  @property({ attribute: false })
  localization?: LocalizationRuntime;

  private readonly renderSources = () =>
    html`<div class="sources"><app-view-discovery-source-tree .metas=${this.element.service.sources}></app-view-discovery-source-tree></div>`;

  protected override render() {
    const service = this.element.service.value;
    const match = (tags: Iterable<string>) => this.localization?.matchLocale(tags);
    const name = elementServiceName(this.element, this.localization);
    const website = service.website ? localizeServiceText(service.website, match) : undefined;
    const description = service.description ? localizeServiceText(service.description, match) : undefined;
    const status = visibleUsageStatus(this.element.usage_status, this.threshold);
    return html`<div class="head">
        <app-view-discovery-element-icon .service=${service} name=${name}></app-view-discovery-element-icon>
        <div class="title">
          <div class="name-row">
            <ui-popover trigger="hover" .renderContent=${this.renderSources}><h2 id="service-name">${name}</h2></ui-popover>
            ${website
              ? html`<ui-button-meta id="website" title=${website} aria-label=${website} @click=${() => open(website)}>
                  <ui-icon name="externalLink"></ui-icon>
                </ui-button-meta>`
              : nothing}
          </div>
          ${status ? html`<app-view-discovery-element-badge .status=${status}></app-view-discovery-element-badge>` : nothing}
        </div>
      </div>
      ${description ? html`<p class="description">${description}</p>` : nothing}`;
  }
}

export interface DetailsValue {
  text: string;
  sources: readonly AccountSliceMeta[];
}

/** One section of values ("Email", "Username", "Last Used") with where each came from. */
@localized()
@customElement('app-view-discovery-element-details-value')
export class AppViewDiscoveryElementDetailsValue extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      h3 {
        margin: 0 0 var(--ui-size-2);
        color: var(--ui-color-heading);
        font-size: var(--ui-font-size);
      }
      .value {
        padding: var(--ui-size-2) 0;
        border-top: var(--ui-border-width) solid var(--ui-color-border);
      }
      .text {
        display: flex;
        align-items: center;
        gap: var(--ui-size-1);
        overflow-wrap: anywhere;
        font-weight: var(--ui-font-weight-medium);
      }
      ui-icon {
        color: var(--ui-color-primary);
      }
      app-view-discovery-source-tree {
        margin-top: var(--ui-size-1);
      }
    `,
  ];

  @property() heading = '';
  @property({ attribute: false }) values: readonly DetailsValue[] = [];

  protected override render() {
    return html`<h3>${this.heading}</h3>
      ${this.values.map(
        (value) => html`<div class="value">
          <div class="text">
            <span>${value.text}</span>
            ${usedLanguageModel(value.sources)
              ? html`<app-tooltip .content=${msg('Apple Intelligence has been used to retrieve this value.')}
                  ><ui-icon name="sparkles"></ui-icon
                ></app-tooltip>`
              : nothing}
          </div>
          <app-view-discovery-source-tree .metas=${value.sources}></app-view-discovery-source-tree>
        </div>`,
      )}`;
  }
}

/** How to delete the account, as the service's own instructions say. */
@localized()
@customElement('app-view-discovery-element-details-deletion')
export class AppViewDiscoveryElementDetailsDeletion extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
    `,
  ];

  /** The instructions as Markdown; none when the service has none. */
  @property() instructions?: string;

  protected override render() {
    const content =
      this.instructions ??
      msg(
        'Sadly we have no detailed instructions for this service yet. Please refer to their privacy policy or contact their support for account deletion information.',
      );
    return html`<ui-markdown-content
      .content=${content}
      @link=${(event: CustomEvent<LinkDetail>) => {
        event.stopPropagation();
        open(event.detail.href);
      }}
    ></ui-markdown-content>`;
  }
}

/** Everything known about the selected element. */
@localized()
@customElement('app-view-discovery-element-details')
export class AppViewDiscoveryElementDetails extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .sections {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-5);
      }
      h3 {
        margin: 0;
        color: var(--ui-color-heading);
        font-size: var(--ui-font-size);
      }
      .subtitle {
        margin: var(--ui-size-1) 0 var(--ui-size-3);
        color: var(--ui-color-muted);
        font-size: var(--ui-font-size-small);
      }
    `,
  ];

  @required @property({ attribute: false }) element!: AccountElement;
  @property({ type: Boolean }) showHiddenValues = false;

  @consume({ context: minConfidenceThresholdContext, subscribe: true })
  @property({ attribute: false })
  threshold = 0;

  @consume({ context: preferencesContext, subscribe: true })
  @property({ attribute: false })
  preferences?: Preferences;

  @consume({ context: localizationRuntimeContext, subscribe: true })
  @property({ attribute: false })
  localization?: LocalizationRuntime;

  protected override render() {
    const { element, threshold } = this;
    const visible = (value: { confidence: number }) => value.confidence >= threshold;
    const emails = element.emails.filter(visible).map((value) => ({ text: value.value, sources: value.sources }));
    const usernames = element.usernames.filter(visible).map((value) => ({ text: value.value, sources: value.sources }));
    const lastUsed =
      element.last_used && visible(element.last_used)
        ? [
            {
              text: this.localization?.formatDateTime(element.last_used.value, 'long') ?? new Date(element.last_used.value).toISOString(),
              sources: element.last_used.sources,
            },
          ]
        : [];
    const deletion = element.service.value.account_deletion;
    const match = (tags: Iterable<string>) => this.localization?.matchLocale(tags);
    const minimum = this.preferences?.minimumConfidence ?? 0;
    return html`<app-layout-sidebar>
      <app-view-discovery-element-details-header slot="header" .element=${element}></app-view-discovery-element-details-header>
      <div class="sections">
        ${emails.length
          ? html`<app-view-discovery-element-details-value id="emails" heading=${msg('Email')} .values=${emails}></app-view-discovery-element-details-value>`
          : nothing}
        ${usernames.length
          ? html`<app-view-discovery-element-details-value id="usernames" heading=${msg('Username')} .values=${usernames}></app-view-discovery-element-details-value>`
          : nothing}
        ${lastUsed.length
          ? html`<app-view-discovery-element-details-value id="last-used" heading=${msg('Last Used')} .values=${lastUsed}></app-view-discovery-element-details-value>`
          : nothing}
        <section id="deletion">
          <h3>${msg('How to delete my account?')}</h3>
          <p class="subtitle">
            ${msg('If you are a citizen of the European Union, you have the right to request the deletion of your account on this service.')}
          </p>
          <app-view-discovery-element-details-deletion
            .instructions=${deletion ? localizeServiceText(deletion, match) : undefined}
          ></app-view-discovery-element-details-deletion>
        </section>
      </div>
      <app-view-discovery-element-toggle-hidden-button
        slot="footer"
        .count=${detailsHiddenCount(element, minimum)}
        .shown=${this.showHiddenValues}
      ></app-view-discovery-element-toggle-hidden-button>
    </app-layout-sidebar>`;
  }
}

/**
 * The details of the selected element, with their own show/hide toggle: it
 * stays while the selection moves from one element to another and is off
 * again once the selection is cleared.
 */
@localized()
@customElement('app-view-discovery-sidebar')
export class AppViewDiscoverySidebar extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
    `,
  ];

  @property({ attribute: false }) element?: AccountElement;
  @state() private showHiddenValues = false;

  @consume({ context: preferencesContext, subscribe: true })
  @property({ attribute: false })
  preferences?: Preferences;

  private readonly thresholdProvider = new ContextProvider(this, { context: minConfidenceThresholdContext, initialValue: 0 });

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('element') && !this.element) this.showHiddenValues = false;
    this.thresholdProvider.setValue(confidenceThreshold(this.preferences?.minimumConfidence ?? 0, this.showHiddenValues));
  }

  protected override render() {
    if (!this.element) {
      return html`<app-layout-sidebar><ui-empty-state>${msg('Select an account to see details here.')}</ui-empty-state></app-layout-sidebar>`;
    }
    return html`<app-view-discovery-element-details
      .element=${this.element}
      .showHiddenValues=${this.showHiddenValues}
      @toggle=${(event: CustomEvent<ToggleDetail>) => {
        event.stopPropagation();
        this.showHiddenValues = event.detail.show;
      }}
    ></app-view-discovery-element-details>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-discovery-sidebar': AppViewDiscoverySidebar;
    'app-view-discovery-element-details': AppViewDiscoveryElementDetails;
    'app-view-discovery-element-details-header': AppViewDiscoveryElementDetailsHeader;
    'app-view-discovery-element-details-value': AppViewDiscoveryElementDetailsValue;
    'app-view-discovery-element-details-deletion': AppViewDiscoveryElementDetailsDeletion;
  }
}
