import { ContextProvider } from '@lit/context';
import { LitElement, css, html, type PropertyValues } from 'lit';
import { customElement, property, query } from 'lit/decorators.js';
import { FORM_SUBMIT_REQUEST_EVENT, formDisabledContext } from './form-contexts.js';
import { borderBox, emit } from './styles.js';

/** A form: sends "submit" when submitted while enabled; its controls are disabled with it. */
@customElement('ui-form')
export class UiForm extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      form {
        display: contents;
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) disabled = false;

  @query('form') private form!: HTMLFormElement;

  private readonly disabledProvider = new ContextProvider(this, { context: formDisabledContext, initialValue: false });

  constructor() {
    super();
    this.addEventListener(FORM_SUBMIT_REQUEST_EVENT, (event) => {
      event.stopPropagation();
      this.form.requestSubmit();
    });
  }

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('disabled')) this.disabledProvider.setValue(this.disabled);
  }

  protected override render() {
    return html`<form novalidate @submit=${this.onSubmit}><slot></slot></form>`;
  }

  private onSubmit(event: SubmitEvent) {
    event.preventDefault();
    if (!this.disabled) emit(this, 'submit', null);
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-form': UiForm;
  }
}
