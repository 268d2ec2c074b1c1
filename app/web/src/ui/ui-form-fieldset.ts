import { consume } from '@lit/context';
import { LitElement, css, html } from 'lit';
import { customElement, state } from 'lit/decorators.js';
import { formDisabledContext } from './form-contexts.js';
import { borderBox } from './styles.js';

@customElement('ui-form-fieldset')
export class UiFormFieldset extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      fieldset {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-3);
        margin: 0;
        padding: var(--ui-size-3) var(--ui-size-4) var(--ui-size-4);
        border: var(--ui-border-width) solid var(--ui-color-border);
        border-radius: var(--ui-border-radius-medium);
      }
      fieldset:disabled {
        opacity: var(--ui-opacity-disabled);
      }
      legend {
        padding: 0 var(--ui-size-1);
        color: var(--ui-color-heading);
        font-weight: var(--ui-font-weight-medium);
      }
    `,
  ];

  @consume({ context: formDisabledContext, subscribe: true })
  @state()
  private formDisabled = false;

  protected override render() {
    return html`<fieldset ?disabled=${this.formDisabled}>
      <legend><slot name="legend"></slot></legend>
      <slot></slot>
    </fieldset>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-form-fieldset': UiFormFieldset;
  }
}
