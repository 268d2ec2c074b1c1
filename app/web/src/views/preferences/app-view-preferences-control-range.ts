import { html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import type { PreferenceKey } from '../../bridge/commands.js';
import { required } from '../../framework/required.js';
import { DebounceController } from '../../framework/timers.js';
import type { RangeDetail, RangeStop } from '../../ui/ui-input-range.js';
import { PreferenceControlElement } from './preference-control-element.js';
import '../../ui/ui-input-range.js';

export type RangePreference = Extract<
  PreferenceKey,
  'minimumConfidence' | 'unusedAccountThresholdDays' | 'rarelyUsedAccountMaxDifferentDays'
>;

/** Slider movements are sent once the hand rests this long. */
export const RANGE_SYNC_DELAY_MS = 300;

/** A numeric preference on a slider with labelled stops. */
@customElement('app-view-preferences-control-range')
export class AppViewPreferencesControlRange extends PreferenceControlElement<RangePreference> {
  @required @property() identifier!: RangePreference;
  @required @property({ type: Number, reflect: true }) min!: number;
  @required @property({ type: Number, reflect: true }) max!: number;
  @property({ attribute: false }) stops: RangeStop[] = [];

  readonly syncDebounceController = new DebounceController(this, {
    delayMs: RANGE_SYNC_DELAY_MS,
    run: () => void this.syncValue(),
  });

  private onInput(event: CustomEvent<RangeDetail>) {
    event.stopPropagation();
    this.value = event.detail.value;
    this.syncDebounceController.run();
  }

  protected renderControl() {
    return html`<ui-input-range
      .min=${this.min}
      .max=${this.max}
      .value=${this.value}
      .stops=${this.stops}
      ?disabled=${this.isLoading}
      @input=${this.onInput}
    ></ui-input-range>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-preferences-control-range': AppViewPreferencesControlRange;
  }
}
