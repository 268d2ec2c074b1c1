import { localized, msg } from '@lit/localize';
import { html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { confirmChoice } from '../../bridge/shell.js';
import type { CheckboxDetail } from '../../ui/ui-checkbox.js';
import { PreferenceControlElement } from './preference-control-element.js';
import '../../ui/ui-checkbox.js';

/**
 * Advanced mode. Turning it on asks first, and only the answer "Cancel" turns
 * it on, as the question says; closing the question any other way keeps it off.
 */
@localized()
@customElement('app-view-preferences-advanced-mode')
export class AppViewPreferencesAdvancedMode extends PreferenceControlElement<'advancedMode'> {
  identifier = 'advancedMode' as const;

  private async onInput(event: CustomEvent<CheckboxDetail>) {
    event.stopPropagation();
    // The box changes only with the record.
    event.preventDefault();
    if (!event.detail.checked) {
      this.value = false;
      await this.syncValue();
      return;
    }
    let answer: boolean | null = null;
    try {
      answer = await confirmChoice(
        msg(
          'Advanced mode unlocks powerful features that can pose risks to your privacy and security. If you understand the risks and do not want to go back to safety, press Cancel. Press OK to go back to safety and keep advanced mode disabled.',
        ),
        { title: msg('Back to safety?'), kind: 'warning', okLabel: msg('Ok'), cancelLabel: msg('Cancel') },
      );
    } catch (error) {
      console.error('The confirmation could not be shown:', error);
    }
    if (answer !== false || this.isLoading) return;
    this.value = true;
    await this.syncValue();
  }

  protected renderControl() {
    return html`<ui-checkbox .checked=${this.value} ?disabled=${this.isLoading} @input=${this.onInput}>
      ${msg('Enable Advanced Mode')}
    </ui-checkbox>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-preferences-advanced-mode': AppViewPreferencesAdvancedMode;
  }
}
