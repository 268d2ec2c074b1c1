import { LitElement, css, html, nothing } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { DeferController } from './timers.js';
import { borderBox } from '../ui/styles.js';
import '../ui/mascot/ui-vantory-animation.js';
import '../ui/mascot/ui-vantory-animation-balloon-cards.js';
import '../ui/mascot/ui-vantory-animation-flying-cards.js';
import '../ui/mascot/ui-vantory-animation-trash-bin.js';

/** The loading animation waits this long, so quick loads flash nothing. */
export const LOADER_DELAY_MS = 100;

export type LoaderAnimation = 'flying-cards' | 'trash-bin' | 'balloon-cards' | 'vantory';

@customElement('app-loader')
export class AppLoader extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        width: 100%;
        height: 100%;
      }
    `,
  ];

  @property() animation?: LoaderAnimation;
  @state() private visible = false;

  private readonly deferController = new DeferController(this);

  override connectedCallback(): void {
    super.connectedCallback();
    this.visible = false;
    this.deferController.defer(() => (this.visible = true), LOADER_DELAY_MS);
  }

  protected override render() {
    if (!this.visible) return nothing;
    switch (this.animation) {
      case 'flying-cards':
        return html`<ui-vantory-animation-flying-cards></ui-vantory-animation-flying-cards>`;
      case 'trash-bin':
        return html`<ui-vantory-animation-trash-bin></ui-vantory-animation-trash-bin>`;
      case 'balloon-cards':
        return html`<ui-vantory-animation-balloon-cards></ui-vantory-animation-balloon-cards>`;
      case 'vantory':
        return html`<ui-vantory-animation></ui-vantory-animation>`;
      default:
        return nothing;
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-loader': AppLoader;
  }
}
