import { consume } from '@lit/context';
import { LitElement, css, html } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { formControlInvalidContext, formDisabledContext } from './form-contexts.js';
import { borderBox, emit } from './styles.js';
import './ui-icon.js';

export interface CheckboxDetail {
  checked: boolean;
}

/** A checkbox with its label; a listener may cancel "input" to keep the old state. */
@customElement('ui-checkbox')
export class UiCheckbox extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: inline-block;
      }
      label {
        display: inline-flex;
        align-items: center;
        gap: var(--ui-size-2);
        cursor: pointer;
      }
      .box {
        position: relative;
        display: inline-flex;
        width: 1.25em;
        height: 1.25em;
        flex: none;
      }
      input {
        appearance: none;
        margin: 0;
        width: 100%;
        height: 100%;
        border: var(--ui-border-width) solid var(--ui-color-border);
        border-radius: var(--ui-border-radius);
        background: var(--ui-color-surface-secondary);
        cursor: pointer;
        transition: background-color var(--ui-transition);
      }
      input:checked {
        background: var(--ui-color-primary);
        border-color: var(--ui-color-primary);
      }
      input:focus-visible {
        outline: var(--ui-border-width) solid var(--ui-color-primary-active);
        outline-offset: var(--ui-border-width);
      }
      input.invalid {
        border-color: var(--ui-color-danger);
      }
      ui-icon {
        position: absolute;
        inset: 0;
        width: 100%;
        height: 100%;
        padding: 0.1em;
        color: var(--ui-color-white);
        pointer-events: none;
        visibility: hidden;
      }
      input:checked + ui-icon {
        visibility: visible;
      }
      :host([disabled]) label,
      label.disabled {
        opacity: var(--ui-opacity-disabled);
        cursor: default;
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) checked = false;
  @property({ type: Boolean, reflect: true }) disabled = false;

  @consume({ context: formDisabledContext, subscribe: true })
  @state()
  private formDisabled = false;

  @consume({ context: formControlInvalidContext, subscribe: true })
  @state()
  private invalid = false;

  protected override render() {
    const disabled = this.disabled || this.formDisabled;
    return html`<label class=${disabled ? 'disabled' : ''}>
      <span class="box">
        <input
          type="checkbox"
          class=${this.invalid ? 'invalid' : ''}
          .checked=${this.checked}
          ?disabled=${disabled}
          aria-invalid=${this.invalid}
          @input=${this.onInput}
          @change=${(event: Event) => event.stopPropagation()}
        />
        <ui-icon name="check"></ui-icon>
      </span>
      <slot></slot>
    </label>`;
  }

  private onInput(event: Event) {
    event.stopPropagation();
    const input = event.target as HTMLInputElement;
    if (emit<CheckboxDetail>(this, 'input', { checked: input.checked }, true)) {
      this.checked = input.checked;
    } else {
      input.checked = this.checked;
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-checkbox': UiCheckbox;
  }
}
