// The small parts of a result card that the details sidebar shows too: the
// service's icon and the usage badge.

import { localized } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import type { Service } from '../../bridge/commands.js';
import { contrastTextColor, parseColor, type Rgb } from '../../framework/colors.js';
import { required } from '../../framework/required.js';
import { borderBox } from '../../ui/styles.js';
import { badgeOf, serviceColorRgb, serviceInitial, type VisibleUsageStatus } from './discovery-model.js';
import '../../app/app-tooltip.js';
import '../../ui/ui-icon.js';

const colors = new Map<string, Rgb>();

/** The components of a service colour, read once per colour text. */
function colorComponents(color: string): Rgb {
  let rgb = colors.get(color);
  if (!rgb) {
    try {
      rgb = serviceColorRgb(color) ?? parseColor(color);
    } catch {
      rgb = { r: 0, g: 0, b: 0 };
    }
    colors.set(color, rgb);
  }
  return rgb;
}

/** A rounded square in the service's colour with the first letter of its name. */
@customElement('app-view-discovery-element-icon')
export class AppViewDiscoveryElementIcon extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: inline-flex;
        flex: none;
        align-items: center;
        justify-content: center;
        width: 2.5rem;
        height: 2.5rem;
        border-radius: var(--ui-border-radius-medium);
        font-weight: var(--ui-font-weight-bold);
        font-size: calc(var(--ui-font-size) * 1.2);
        user-select: none;
      }
    `,
  ];

  @required @property({ attribute: false }) service!: Service;
  /** The service's name in the active language. */
  @property() name = '';

  protected override willUpdate(): void {
    const { r, g, b } = colorComponents(this.service.color);
    this.style.background = this.service.color;
    this.style.color = contrastTextColor(r, g, b);
  }

  protected override render() {
    return html`<span aria-hidden="true">${serviceInitial(this.name)}</span>`;
  }
}

const BADGE_COLORS: Record<VisibleUsageStatus['type'], string> = {
  unknown: 'var(--ui-color-secondary-inverse)',
  rarely_used: 'var(--ui-color-warning-inverse)',
  unused: 'var(--ui-color-danger-inverse)',
};

/** The usage of an account at a glance; hovering explains it. */
@localized()
@customElement('app-view-discovery-element-badge')
export class AppViewDiscoveryElementBadge extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: inline-block;
      }
      .badge {
        display: inline-flex;
        align-items: center;
        gap: var(--ui-size-1);
        padding: 0 var(--ui-size-2);
        border-radius: var(--ui-border-radius);
        font-size: var(--ui-font-size-small);
        font-weight: var(--ui-font-weight-medium);
        white-space: nowrap;
      }
      ui-icon {
        width: 1em;
        height: 1em;
      }
    `,
  ];

  @required @property({ attribute: false }) status!: VisibleUsageStatus;

  protected override render() {
    const badge = badgeOf(this.status);
    return html`<app-tooltip .content=${badge.explanation}>
      <span class="badge" part="badge" data-status=${this.status.type} style="background: ${badge.color}; color: ${BADGE_COLORS[this.status.type]}">
        <ui-icon name=${badge.icon}></ui-icon>${badge.text}
      </span>
    </app-tooltip>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-discovery-element-icon': AppViewDiscoveryElementIcon;
    'app-view-discovery-element-badge': AppViewDiscoveryElementBadge;
  }
}
