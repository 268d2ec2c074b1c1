import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { required } from '../framework/required.js';
import type { PopoverTrigger } from '../ui/ui-popover.js';
import { borderBox } from '../ui/styles.js';
import '../ui/ui-popover.js';

/** A popover that holds a text. */
@customElement('app-tooltip')
export class AppTooltip extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: inline-block;
      }
    `,
  ];

  @required @property({ attribute: false }) content!: string;
  @property() trigger: PopoverTrigger = 'hover';

  private readonly renderContent = () =>
    html`<div class="app-tooltip-content" style="overflow-wrap: anywhere; word-break: break-word">${this.content}</div>`;

  protected override render() {
    return html`<ui-popover .trigger=${this.trigger} .renderContent=${this.renderContent}><slot></slot></ui-popover>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-tooltip': AppTooltip;
  }
}
