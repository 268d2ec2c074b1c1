import { localized, msg } from '@lit/localize';
import { css, html, nothing, type PropertyValues } from 'lit';
import { customElement, state } from 'lit/decorators.js';
import {
  getBrowserProfiles,
  isBrowserInstalled,
  type BrowserKind,
  type DataSource,
  type Profile,
} from '../../../bridge/commands.js';
import { renderAppError } from '../../../errors/app-error.js';
import { toPageError, withPageError, type PageError } from '../../../errors/page-error.js';
import type { PageBrowserKind } from '../../../sources/source-texts.js';
import { borderBox } from '../../../ui/styles.js';
import { DataSourceFormElement } from './data-source-form-element.js';
import {
  browserDataSources,
  browserProfilesOf,
  browsersToOffer,
  isBrowserConfigValid,
  listBrowserProfiles,
  sameBrowsers,
  withProfileSelected,
  type BrowserProfiles,
} from './form-model.js';
import type { ProfileSelectDetail } from './app-view-bootstrap-source-browser-history-form-profile-list.js';
import './app-view-bootstrap-source-browser-history-form-profile-list.js';
import '../../../errors/app-error.js';
import '../../../framework/app-loader.js';
import '../../../ui/ui-empty-state.js';
import '../../../ui/ui-form.js';

interface BrowserHistoryFormConfig {
  browserProfiles: BrowserProfiles;
}

/** The profiles of the installed browsers to read the history of. */
@localized()
@customElement('app-view-bootstrap-source-browser-history-form')
export class AppViewBootstrapSourceBrowserHistoryForm extends DataSourceFormElement<BrowserHistoryFormConfig> {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      ui-form {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-4);
      }
      app-error {
        margin-bottom: var(--ui-size-4);
      }
      app-loader {
        height: 16rem;
      }
    `,
  ];

  @state() private listed?: Map<BrowserKind, Profile[]>;
  @state() private listingError?: PageError;
  private offered: PageBrowserKind[] = [];
  private listing = 0;

  protected configOf(source?: DataSource): BrowserHistoryFormConfig {
    return { browserProfiles: browserProfilesOf(source) };
  }

  protected isValidConfig(config: BrowserHistoryFormConfig): boolean {
    return isBrowserConfigValid(config.browserProfiles);
  }

  protected dataSourcesOf(config: BrowserHistoryFormConfig): DataSource[] {
    return browserDataSources(config.browserProfiles);
  }

  protected override willUpdate(changed: PropertyValues<this>): void {
    super.willUpdate(changed);
    const browsers = browsersToOffer(this.source?.data_source);
    if (this.listing === 0 || !sameBrowsers(browsers, this.offered)) {
      this.offered = browsers;
      this.list(browsers);
    }
  }

  /** Lists the installed browsers' profiles; a newer listing overtakes this one. */
  private list(browsers: PageBrowserKind[]) {
    const listing = ++this.listing;
    const isCurrent = () => listing === this.listing;
    this.listed = undefined;
    this.listingError = undefined;
    listBrowserProfiles(
      browsers,
      {
        isInstalled: (browser) => withPageError(undefined, () => isBrowserInstalled(browser)),
        getProfiles: (browser) =>
          withPageError('data_source_browser_history_get_profiles', () => getBrowserProfiles(browser)),
      },
      isCurrent,
    ).then(
      (listed) => {
        if (listed) this.listed = listed;
      },
      (error: unknown) => {
        if (listing === this.listing) this.listingError = toPageError(undefined, error);
      },
    );
  }

  protected override render() {
    if (this.listingError) return renderAppError(this.listingError);
    if (!this.listed) return html`<app-loader animation="trash-bin"></app-loader>`;
    const selected = this.formState.config.browserProfiles;
    return html`${renderAppError(this.error)}
      <ui-form
        ?disabled=${this.isLoading}
        @submit=${this.onFormSubmit}
        @profile-select=${(event: CustomEvent<ProfileSelectDetail>) => {
          event.stopPropagation();
          this.updateConfig({
            browserProfiles: withProfileSelected(selected, event.detail.profile, event.detail.selected),
          });
        }}
      >
        ${this.listed.size === 0 ? html`<ui-empty-state>${msg('No installed browser was found.')}</ui-empty-state>` : nothing}
        ${[...this.listed].map(
          ([browser, profiles]) =>
            html`<app-view-bootstrap-source-browser-history-form-profile-list
              id="browser-${browser}"
              .browser=${browser}
              .profiles=${profiles}
              .selected=${selected}
            ></app-view-bootstrap-source-browser-history-form-profile-list>`,
        )}
      </ui-form>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-source-browser-history-form': AppViewBootstrapSourceBrowserHistoryForm;
  }
}
