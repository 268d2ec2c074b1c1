import { localized, msg } from '@lit/localize';
import { LitElement, css, html, nothing } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { borderBox } from '../ui/styles.js';

/** How long "Copied!" shows after the last copy. */
export const COPIED_INDICATOR_MS = 2000;

/** A value inside a text that copies itself (or `content`) to the clipboard when clicked. */
@localized()
@customElement('app-clipboard-content')
export class AppClipboardContent extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: inline;
        position: relative;
      }
      .content {
        position: relative;
        cursor: copy;
        border-radius: var(--ui-border-radius);
        overflow-wrap: anywhere;
      }
      .content::after {
        content: '';
        position: absolute;
        inset: -0.1em -0.2em;
        border-radius: inherit;
        background: currentColor;
        opacity: 0;
        pointer-events: none;
        transition: opacity var(--ui-transition);
      }
      .content:hover::after {
        opacity: 0.12;
      }
      .content:active::after,
      .content.copied::after {
        opacity: 0.22;
      }
      .copied-indicator {
        position: absolute;
        left: 50%;
        top: -24px;
        transform: translateX(-50%);
        padding: 0 var(--ui-size-1);
        border-radius: var(--ui-border-radius);
        background: var(--ui-color-secondary);
        color: var(--ui-color-secondary-inverse);
        font-size: var(--ui-font-size-small);
        white-space: nowrap;
        pointer-events: none;
      }
    `,
  ];

  @property({ reflect: true }) content?: string;
  @state() wasCopied = false;
  private copyTimeoutId: number | undefined;

  override disconnectedCallback(): void {
    this.clearTimer();
    super.disconnectedCallback();
  }

  private clearTimer() {
    if (this.copyTimeoutId !== undefined) {
      window.clearTimeout(this.copyTimeoutId);
      this.copyTimeoutId = undefined;
    }
  }

  protected override render() {
    return html`<span class="content ${this.wasCopied ? 'copied' : ''}" @click=${this.onClick}><slot></slot></span>${this
      .wasCopied
      ? html`<span class="copied-indicator" role="status">${msg('Copied!')}</span>`
      : nothing}`;
  }

  private async onClick(event: MouseEvent) {
    event.preventDefault();
    const text = this.content ?? this.textContent ?? '';
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // Nothing to tell: the value stays on screen to be copied by hand.
      return;
    }
    this.wasCopied = true;
    this.clearTimer();
    this.copyTimeoutId = window.setTimeout(() => {
      this.copyTimeoutId = undefined;
      this.wasCopied = false;
    }, COPIED_INDICATOR_MS);
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-clipboard-content': AppClipboardContent;
  }
}
