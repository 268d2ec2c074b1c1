import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { borderBox } from '../ui/styles.js';
import '../ui/ui-loading-state.js';

/** Loading overlays wait this long, so short waits show nothing. */
export const LOADING_OVERLAY_DELAY_MS = 200;

/** Wraps content and overlays it with "Loading" while `enabled`. */
@localized()
@customElement('app-loading-state')
export class AppLoadingState extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      ui-loading-state {
        height: 100%;
      }
      :host([on='card']) ui-loading-state[enabled] {
        border-radius: var(--ui-border-radius-medium);
        box-shadow: var(--ui-elevation-2);
      }
    `,
  ];

  @property({ type: Boolean }) enabled = false;
  @property({ type: Number }) defer = LOADING_OVERLAY_DELAY_MS;
  @property({ reflect: true }) on?: 'card';

  protected override render() {
    return html`<ui-loading-state .enabled=${this.enabled} .defer=${this.defer} label=${msg('Loading')}>
      <slot></slot>
    </ui-loading-state>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-loading-state': AppLoadingState;
  }
}
