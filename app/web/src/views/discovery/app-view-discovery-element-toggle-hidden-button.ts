import { consume } from '@lit/context';
import { localized } from '@lit/localize';
import { LitElement, css, html, nothing } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { localizationRuntimeContext } from '../../framework/contexts.js';
import type { LocalizationRuntime } from '../../framework/localization-runtime.js';
import { borderBox, emit } from '../../ui/styles.js';
import { toggleHiddenText } from './discovery-model.js';
import '../../ui/ui-button-meta.js';

export interface ToggleDetail {
  show: boolean;
}

/** "Show 3 uncertain values" / "Hide …"; nothing when nothing is hidden. */
@localized()
@customElement('app-view-discovery-element-toggle-hidden-button')
export class AppViewDiscoveryElementToggleHiddenButton extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        text-align: center;
      }
    `,
  ];

  @property({ type: Number }) count = 0;
  @property({ type: Boolean }) shown = false;

  @consume({ context: localizationRuntimeContext, subscribe: true })
  @property({ attribute: false })
  localization?: LocalizationRuntime;

  protected override render() {
    if (this.count === 0) return nothing;
    const formatted = this.localization?.formatNumber(this.count) ?? String(this.count);
    return html`<ui-button-meta id="toggle-hidden" @click=${() => emit<ToggleDetail>(this, 'toggle', { show: !this.shown })}
      >${toggleHiddenText(this.count, formatted, this.shown)}</ui-button-meta
    >`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-discovery-element-toggle-hidden-button': AppViewDiscoveryElementToggleHiddenButton;
  }
}
