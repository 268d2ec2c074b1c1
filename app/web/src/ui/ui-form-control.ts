import { ContextProvider } from '@lit/context';
import { LitElement, css, html, type PropertyValues } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { formControlInvalidContext } from './form-contexts.js';
import { borderBox } from './styles.js';

/** One control with its error text, shown only while invalid. */
@customElement('ui-form-control')
export class UiFormControl extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-1);
      }
      .error {
        color: var(--ui-color-danger);
        font-size: var(--ui-font-size-small);
      }
      .error[hidden] {
        display: none;
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) invalid = false;

  private readonly invalidProvider = new ContextProvider(this, {
    context: formControlInvalidContext,
    initialValue: false,
  });

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('invalid')) this.invalidProvider.setValue(this.invalid);
  }

  protected override render() {
    return html`<slot></slot>
      <div class="error" role="alert" ?hidden=${!this.invalid}><slot name="error"></slot></div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-form-control': UiFormControl;
  }
}
