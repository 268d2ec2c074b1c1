import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement } from 'lit/decorators.js';
import type { RangeStop } from '../../ui/ui-input-range.js';
import { borderBox } from '../../ui/styles.js';
import '../../app/app-layout-with-title.js';
import './app-view-preferences-advanced-mode.js';
import './app-view-preferences-control-locale.js';
import './app-view-preferences-control-range.js';

interface RangeCard {
  identifier: 'minimumConfidence' | 'unusedAccountThresholdDays' | 'rarelyUsedAccountMaxDifferentDays';
  name: string;
  description: string;
  stops: RangeStop[];
}

/** The preferences window: one card per preference. */
@localized()
@customElement('app-view-preferences')
export class AppViewPreferences extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .cards {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-2);
        padding-bottom: var(--ui-size-4);
      }
    `,
  ];

  // Built on every render, so the labels follow the language.
  private rangeCards(): RangeCard[] {
    return [
      {
        identifier: 'minimumConfidence',
        name: msg('Minimum Confidence'),
        description: msg(
          'The minimum confidence level any value that has been extracted from your data sources must have to be displayed. Values lower than this confidence will be hidden by default but can be shown manually without changing this setting.',
        ),
        stops: [
          { value: 0, label: msg('Probably wrong') },
          { value: 100, label: msg('Might be correct') },
          { value: 180, label: msg('Likely correct') },
          { value: 230, label: msg('Very likely correct') },
          { value: 255, label: msg('Correct') },
        ],
      },
      {
        identifier: 'unusedAccountThresholdDays',
        name: msg('Unused Account Threshold'),
        description: msg(
          "If you haven't used an account for a this number of days, it will be marked as inactive. These inactive accounts will be highlighted so you can easily notice them, and you should review them to decide whether they should be deleted. Keeping inactive accounts can put your privacy and security at risk because their login details are more likely to be leaked, someone could use them without your knowledge, or the service might still hold and use your data even though you no longer use the account.",
        ),
        // A year here is 356 days, as the default threshold.
        stops: [
          { value: 14, label: msg('2 weeks') },
          { value: 90, label: msg('3 months') },
          { value: 356, label: msg('1 year') },
          { value: 712, label: msg('2 years') },
        ],
      },
      {
        identifier: 'rarelyUsedAccountMaxDifferentDays',
        name: msg('Rarely Used Account Threshold'),
        description: msg(
          "If you haven't used an account on at least this number of different days, it will be marked as rarely used. These rarely used accounts will be highlighted so you can easily notice them, and you should review them to decide whether they should be deleted. Accounts that are rarely used can quickly become inactive and forgotten, which can put your privacy and security at risk.",
        ),
        stops: [
          { value: 2, label: msg('Twice') },
          { value: 10, label: msg('10 times') },
          { value: 30, label: msg('30 times') },
        ],
      },
    ];
  }

  protected override render() {
    return html`<app-layout-with-title>
      <span slot="title">${msg('Preferences')}</span>
      <span slot="subtitle"
        >${msg('While Vantory works well out of the box, you can customize some of its settings to better suit your needs.')}</span
      >
      <div class="cards">
        ${this.rangeCards().map(
          (card) => html`<app-view-preferences-control-range
            id=${card.identifier}
            .identifier=${card.identifier}
            .min=${card.stops[0].value}
            .max=${card.stops[card.stops.length - 1].value}
            .stops=${card.stops}
          >
            <span slot="name">${card.name}</span>
            <span slot="description">${card.description}</span>
          </app-view-preferences-control-range>`,
        )}
        <app-view-preferences-control-locale id="locale">
          <span slot="name">${msg('Language')}</span>
          <span slot="description"
            >${msg(
              "The language the application should use. This only affects the visible interface and no processing of your data sources, so you don't need to restart anything after changing this setting.",
            )}</span
          >
        </app-view-preferences-control-locale>
        <app-view-preferences-advanced-mode id="advancedMode">
          <span slot="name">${msg('Advanced Mode')}</span>
          <span slot="description"
            >${msg(
              'Advanced mode gives you access to extra features and settings that are meant for experienced users. These options can change how the app behaves and may turn off certain safety protections. Because of this, using advanced mode incorrectly can pose risks to your privacy or security. You should only enable this mode if you fully understand the risks and know how to use these settings safely.',
            )}</span
          >
        </app-view-preferences-advanced-mode>
      </div>
    </app-layout-with-title>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-preferences': AppViewPreferences;
  }
}
