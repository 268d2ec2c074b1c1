import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { live } from 'lit/directives/live.js';
import { borderBox, emit } from '../../ui/styles.js';
import { controlLook } from './control-styles.js';

export type FilterRulesInputType = 'text' | 'number' | 'datetime-local';

export interface InputChangeDetail {
  value: string;
  valueAsNumber: number;
  valueAsDate: Date | null;
}

/** A text, number or local date-and-time input that reports a change when the user commits it. */
@customElement('app-view-filter-rules-rule-input')
export class AppViewFilterRulesRuleInput extends LitElement {
  static override styles = [
    borderBox,
    controlLook,
    css`
      :host {
        display: inline-block;
      }
      :host([narrow]) {
        width: var(--ui-size-8);
      }
      input {
        width: 100%;
        min-width: 0;
      }
      :host([narrow]) input {
        text-align: center;
      }
      input::-webkit-inner-spin-button,
      input::-webkit-outer-spin-button {
        appearance: none;
        margin: 0;
      }
      input::-webkit-calendar-picker-indicator {
        filter: invert(1);
      }
      input::placeholder {
        color: inherit;
        opacity: 0.6;
      }
    `,
  ];

  @property() type: FilterRulesInputType = 'text';
  @property() value = '';
  @property() placeholder = '';
  @property({ type: Boolean, reflect: true }) narrow = false;

  protected override render() {
    return html`<input
      class="control"
      part="control"
      type=${this.type}
      step=${this.type === 'number' ? 'any' : ''}
      placeholder=${this.placeholder}
      .value=${live(this.value)}
      @change=${this.onChange}
      @input=${(event: Event) => event.stopPropagation()}
    />`;
  }

  private onChange(event: Event) {
    event.stopPropagation();
    const input = event.target as HTMLInputElement;
    this.value = input.value;
    emit<InputChangeDetail>(this, 'change', {
      value: input.value,
      valueAsNumber: input.valueAsNumber,
      valueAsDate: this.type === 'datetime-local' ? null : input.valueAsDate,
    });
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-rule-input': AppViewFilterRulesRuleInput;
  }
}
