import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { fieldLook } from './field-styles.js';
import { borderBox, emit } from './styles.js';
import './ui-icon.js';

export interface SearchDetail {
  term: string;
}

/** A search field; a listener may cancel "input" to keep the old term. */
@customElement('ui-input-search')
export class UiInputSearch extends LitElement {
  static override styles = [
    borderBox,
    fieldLook,
    css`
      :host {
        display: block;
        position: relative;
      }
      ui-icon {
        position: absolute;
        left: var(--ui-size-3);
        top: 50%;
        transform: translateY(-50%);
        color: var(--ui-color-muted);
        pointer-events: none;
      }
      .field {
        padding-left: calc(var(--ui-size-3) + 1.25em + var(--ui-size-2));
      }
    `,
  ];

  @property() value = '';
  @property() placeholder = '';

  protected override render() {
    return html`<ui-icon name="search"></ui-icon>
      <input
        class="field"
        type="search"
        .value=${this.value}
        placeholder=${this.placeholder}
        aria-label=${this.placeholder}
        @input=${this.onInput}
      />`;
  }

  private onInput(event: InputEvent) {
    event.stopPropagation();
    const input = event.target as HTMLInputElement;
    if (emit<SearchDetail>(this, 'input', { term: input.value }, true)) {
      this.value = input.value;
    } else {
      input.value = this.value;
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-input-search': UiInputSearch;
  }
}
