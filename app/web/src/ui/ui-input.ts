import { consume } from '@lit/context';
import { LitElement, css, html } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { fieldLook } from './field-styles.js';
import { FORM_SUBMIT_REQUEST_EVENT, formControlInvalidContext, formDisabledContext } from './form-contexts.js';
import { borderBox, emit } from './styles.js';

export interface InputDetail {
  value: string;
}

let nextId = 0;

/** A labelled text field; a listener may cancel "input" to keep the old value. */
@customElement('ui-input')
export class UiInput extends LitElement {
  static override styles = [
    borderBox,
    fieldLook,
    css`
      :host {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-1);
      }
      label {
        color: var(--ui-color-heading);
        font-weight: var(--ui-font-weight-medium);
      }
    `,
  ];

  @property() value = '';
  @property() placeholder = '';
  @property() type = 'text';

  @consume({ context: formDisabledContext, subscribe: true })
  @state()
  private formDisabled = false;

  @consume({ context: formControlInvalidContext, subscribe: true })
  @state()
  private invalid = false;

  private readonly inputId = `ui-input-${nextId++}`;

  protected override render() {
    return html`
      <label for=${this.inputId}><slot name="label"></slot></label>
      <input
        id=${this.inputId}
        class="field ${this.invalid ? 'invalid' : ''}"
        .type=${this.type}
        .value=${this.value}
        placeholder=${this.placeholder}
        aria-invalid=${this.invalid}
        ?disabled=${this.formDisabled}
        @input=${this.onInput}
        @keydown=${this.onKeydown}
      />
    `;
  }

  private onInput(event: InputEvent) {
    // The native event leaves the shadow tree too; only ours goes on.
    event.stopPropagation();
    const input = event.target as HTMLInputElement;
    if (emit<InputDetail>(this, 'input', { value: input.value }, true)) {
      this.value = input.value;
    } else {
      input.value = this.value;
    }
  }

  private onKeydown(event: KeyboardEvent) {
    if (event.key === 'Enter') emit(this, FORM_SUBMIT_REQUEST_EVENT, null);
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-input': UiInput;
  }
}
