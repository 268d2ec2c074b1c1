import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { borderBox, buttonLook, emit } from './styles.js';

export interface DropdownToggleDetail {
  open: boolean;
}

/** A disclosure button with a floating list of `ui-dropdown-item`s. */
@customElement('ui-dropdown')
export class UiDropdown extends LitElement {
  static override styles = [
    borderBox,
    buttonLook,
    css`
      :host {
        display: inline-block;
        position: relative;
      }
      .button {
        width: 100%;
      }
      .items {
        position: absolute;
        top: calc(100% + var(--ui-size-1));
        right: 0;
        z-index: 100;
        min-width: 100%;
        display: flex;
        flex-direction: column;
        padding: var(--ui-size-1) 0;
        background: var(--ui-color-surface);
        border-radius: var(--ui-border-radius-medium);
        box-shadow: var(--ui-elevation-2);
      }
      .items[hidden] {
        display: none;
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) open = false;

  private readonly onDocumentClick = (event: MouseEvent) => {
    if (this.open && !event.composedPath().includes(this)) this.setOpen(false);
  };

  private readonly onKeydown = (event: KeyboardEvent) => {
    if (this.open && event.key === 'Escape') this.setOpen(false);
  };

  override connectedCallback(): void {
    super.connectedCallback();
    document.addEventListener('click', this.onDocumentClick);
    document.addEventListener('keydown', this.onKeydown);
  }

  override disconnectedCallback(): void {
    document.removeEventListener('click', this.onDocumentClick);
    document.removeEventListener('keydown', this.onKeydown);
    super.disconnectedCallback();
  }

  protected override render() {
    return html`
      <button class="button" type="button" aria-haspopup="true" aria-expanded=${this.open} @click=${this.onToggle}>
        <slot></slot>
      </button>
      <div class="items" role="menu" ?hidden=${!this.open}><slot name="item"></slot></div>
    `;
  }

  private onToggle() {
    this.setOpen(!this.open);
  }

  private setOpen(open: boolean) {
    this.open = open;
    emit<DropdownToggleDetail>(this, 'toggle', { open });
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-dropdown': UiDropdown;
  }
}
