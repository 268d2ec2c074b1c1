import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import type { BrowserKind, Profile } from '../../../bridge/commands.js';
import { required } from '../../../framework/required.js';
import { browserName, profileLabel } from '../../../sources/source-texts.js';
import type { CheckboxDetail } from '../../../ui/ui-checkbox.js';
import { borderBox, emit } from '../../../ui/styles.js';
import { isProfileSelected, type BrowserProfiles } from './form-model.js';
import '../../../ui/ui-checkbox.js';
import '../../../ui/ui-form-fieldset.js';

export interface ProfileSelectDetail {
  profile: Profile;
  selected: boolean;
}

/** One installed browser with a checkbox per profile. */
@localized()
@customElement('app-view-bootstrap-source-browser-history-form-profile-list')
export class AppViewBootstrapSourceBrowserHistoryFormProfileList extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .empty {
        color: var(--ui-color-muted);
      }
    `,
  ];

  @required @property() browser!: BrowserKind;
  @property({ attribute: false }) profiles: readonly Profile[] = [];
  @property({ attribute: false }) selected: BrowserProfiles = new Map();

  protected override render() {
    return html`<ui-form-fieldset>
      <span slot="legend">${browserName(this.browser)}</span>
      ${this.profiles.length === 0
        ? html`<span class="empty">${msg('No profiles found')}</span>`
        : this.profiles.map(
            (profile) =>
              html`<ui-checkbox
                data-profile-id=${profile.profile.id}
                .checked=${isProfileSelected(this.selected, profile)}
                @input=${(event: CustomEvent<CheckboxDetail>) => {
                  event.stopPropagation();
                  emit<ProfileSelectDetail>(this, 'profile-select', { profile, selected: event.detail.checked });
                }}
                >${profileLabel(profile)}</ui-checkbox
              >`,
          )}
    </ui-form-fieldset>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-source-browser-history-form-profile-list': AppViewBootstrapSourceBrowserHistoryFormProfileList;
  }
}
