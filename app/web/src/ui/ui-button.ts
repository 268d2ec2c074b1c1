import { consume } from '@lit/context';
import { LitElement, css, html } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { FORM_SUBMIT_REQUEST_EVENT, formDisabledContext } from './form-contexts.js';
import { borderBox, buttonLook, emit } from './styles.js';

export type ButtonVariant = 'primary' | 'secondary' | 'danger';

@customElement('ui-button')
export class UiButton extends LitElement {
  static override styles = [
    borderBox,
    buttonLook,
    css`
      :host {
        display: inline-block;
      }
      :host([type='submit']) {
        display: block;
        width: 100%;
      }
      :host([type='submit']) .button {
        width: 100%;
      }
    `,
  ];

  @property({ reflect: true }) type: 'button' | 'submit' = 'button';
  @property({ reflect: true }) variant: ButtonVariant = 'primary';
  @property({ type: Boolean, reflect: true }) disabled = false;

  @consume({ context: formDisabledContext, subscribe: true })
  @state()
  private formDisabled = false;

  get isDisabled(): boolean {
    return this.disabled || this.formDisabled;
  }

  constructor() {
    super();
    // A click on a disabled button reaches nobody.
    this.addEventListener(
      'click',
      (event) => {
        if (this.isDisabled) {
          event.preventDefault();
          event.stopImmediatePropagation();
        }
      },
      { capture: true },
    );
  }

  protected override render() {
    return html`<button
      class="button ${this.variant}"
      type="button"
      ?disabled=${this.isDisabled}
      @click=${this.onClick}
    >
      <slot></slot>
    </button>`;
  }

  private onClick() {
    if (this.type === 'submit' && !this.isDisabled) {
      emit(this, FORM_SUBMIT_REQUEST_EVENT, null);
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-button': UiButton;
  }
}
