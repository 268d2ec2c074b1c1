import { css, html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { localizationRuntimeContext } from '../../framework/contexts.js';
import type { LocalizationRuntime } from '../../framework/localization-runtime.js';
import { consumeRequired } from '../../framework/required.js';
import { PreferenceControlElement } from './preference-control-element.js';
import { languageFlag, ownLanguageName } from './preference-sync.js';
import '../../ui/ui-button.js';

/** The language: one button per language the pages speak, each named in its own language. */
@customElement('app-view-preferences-control-locale')
export class AppViewPreferencesControlLocale extends PreferenceControlElement<'locale'> {
  static override styles = [
    ...PreferenceControlElement.styles,
    css`
      .languages {
        display: grid;
        grid-template-columns: repeat(4, minmax(0, 1fr));
        gap: var(--ui-size-2);
      }
      ui-button {
        display: block;
      }
      .flag {
        font-family: var(--ui-font-family-emoji);
      }
    `,
  ];

  identifier = 'locale' as const;

  @consumeRequired(localizationRuntimeContext)
  readonly localizationRuntime!: LocalizationRuntime;

  private choose(event: Event, language: string) {
    event.stopPropagation();
    this.value = language;
    void this.syncValue();
  }

  protected renderControl() {
    const chosen = this.hasChanged ? this.value : this.localizationRuntime.getLocale();
    return html`<div class="languages">
      ${[...this.localizationRuntime.getAvailableLocales()].map(
        (language) => html`<ui-button
          variant="primary"
          lang=${language}
          ?disabled=${this.isLoading || language === chosen}
          @click=${(event: Event) => this.choose(event, language)}
        >
          <span class="flag" aria-hidden="true">${languageFlag(language)}</span>
          <span>${ownLanguageName(language)}</span>
        </ui-button>`,
      )}
    </div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-preferences-control-locale': AppViewPreferencesControlLocale;
  }
}
