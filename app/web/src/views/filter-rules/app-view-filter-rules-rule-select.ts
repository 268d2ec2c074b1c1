import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { borderBox, emit } from '../../ui/styles.js';
import { controlLook } from './control-styles.js';
import type { SelectOption, SelectOptions } from './filter-rules-labels.js';

export interface SelectInputDetail {
  value: string;
}

function flatten(options: SelectOptions): SelectOption[] {
  return options.flatMap((option) => ('options' in option ? option.options : [option]));
}

/**
 * A native select laid transparently over its label, so it reads as text in
 * the sentence. A listener may cancel "input" to put the previous choice back.
 */
@customElement('app-view-filter-rules-rule-select')
export class AppViewFilterRulesRuleSelect extends LitElement {
  static override styles = [
    borderBox,
    controlLook,
    css`
      :host {
        display: inline-block;
      }
      .control {
        position: relative;
        cursor: pointer;
        white-space: nowrap;
      }
      select {
        position: absolute;
        inset: 0;
        width: 100%;
        height: 100%;
        opacity: 0;
        cursor: pointer;
        font: inherit;
      }
    `,
  ];

  @property() value?: string;
  /** Shown while nothing is chosen. */
  @property() label = '';
  @property({ attribute: false }) options: SelectOptions = [];

  private shownLabel(): string {
    if (this.value === undefined || this.value === '') return this.label;
    return flatten(this.options).find((option) => option.value === this.value)?.label ?? this.value;
  }

  protected override render() {
    const chosen = this.value ?? '';
    return html`<span class="control" part="control">
      <span class="label">${this.shownLabel()}</span>
      <select
        aria-label=${this.shownLabel()}
        @change=${this.onChange}
        @input=${(event: Event) => event.stopPropagation()}
      >
        <option value="" disabled ?selected=${!flatten(this.options).some((option) => option.value === chosen)}></option>
        ${this.options.map((option) =>
          'options' in option
            ? html`<optgroup label=${option.label}>
                ${option.options.map((inner) => this.renderOption(inner, chosen))}
              </optgroup>`
            : this.renderOption(option, chosen),
        )}
      </select>
    </span>`;
  }

  private renderOption(option: SelectOption, chosen: string) {
    return html`<option value=${option.value} ?selected=${option.value === chosen}>${option.label}</option>`;
  }

  private onChange(event: Event) {
    event.stopPropagation();
    const select = event.target as HTMLSelectElement;
    const value = select.value;
    if (emit<SelectInputDetail>(this, 'input', { value }, true)) {
      this.value = value;
    } else {
      select.value = this.value ?? '';
      // The empty first option stands for "nothing chosen".
      if (select.value !== (this.value ?? '')) select.selectedIndex = 0;
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-rule-select': AppViewFilterRulesRuleSelect;
  }
}
