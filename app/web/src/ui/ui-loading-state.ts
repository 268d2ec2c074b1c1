import { LitElement, css, html, nothing, type PropertyValues } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { borderBox } from './styles.js';
import './ui-loader.js';

/**
 * Overlays its content with a loader `defer` ms after `enabled` became true,
 * if it still is, so short waits show nothing.
 */
@customElement('ui-loading-state')
export class UiLoadingState extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        position: relative;
      }
      .overlay {
        position: absolute;
        inset: 0;
        z-index: 10;
        display: flex;
        align-items: center;
        justify-content: center;
        border-radius: inherit;
        backdrop-filter: blur(8px) brightness(0.8);
        -webkit-backdrop-filter: blur(8px) brightness(0.8);
      }
      .content[inert] {
        user-select: none;
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) enabled = false;
  @property({ type: Number }) defer = 0;
  @property() label?: string;

  @state() private showing = false;
  private timer: number | undefined;

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('enabled') || (changed.has('defer') && this.enabled)) {
      this.cancel();
      if (!this.enabled) {
        this.showing = false;
      } else if (!this.showing) {
        this.timer = window.setTimeout(() => {
          this.timer = undefined;
          if (this.enabled) this.showing = true;
        }, this.defer);
      }
    }
  }

  override disconnectedCallback(): void {
    this.cancel();
    super.disconnectedCallback();
  }

  private cancel() {
    if (this.timer !== undefined) {
      window.clearTimeout(this.timer);
      this.timer = undefined;
    }
  }

  protected override render() {
    return html`<div class="content" ?inert=${this.showing} aria-busy=${this.showing}><slot></slot></div>
      ${this.showing ? html`<div class="overlay"><ui-loader label=${this.label ?? nothing}></ui-loader></div>` : nothing}`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-loading-state': UiLoadingState;
  }
}
