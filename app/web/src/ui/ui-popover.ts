import { LitElement, css, html } from 'lit';
import { customElement, property, query, state } from 'lit/decorators.js';
import { required } from '../framework/required.js';
import { UiPopoverContent, type RenderContent } from './ui-popover-content.js';
import { borderBox } from './styles.js';
import './ui-popover-content.js';

/** A hover popover closes this long after the pointer left, so it can move from the trigger onto the box. */
export const HOVER_DELAY_MS = 100;

export type PopoverTrigger = 'click' | 'hover';

function randomId(): string {
  let id = '';
  while (id.length < 9) id += Math.random().toString(36).slice(2);
  return `popover-${id.slice(0, 9)}`;
}

/** A trigger (the slotted content) and a floating box opened by click or hover. */
@customElement('ui-popover')
export class UiPopover extends LitElement {
  static override styles = [
    borderBox,
    css`
      /* A long trigger is cut by its container rather than running over its neighbours. */
      :host {
        display: inline-block;
        max-width: 100%;
      }
      .trigger {
        display: inline-block;
        max-width: 100%;
        cursor: pointer;
      }
      .trigger:focus-visible {
        outline: var(--ui-border-width) solid var(--ui-color-primary-active);
        outline-offset: var(--ui-border-width);
        border-radius: var(--ui-border-radius);
      }
    `,
  ];

  @property() trigger: PopoverTrigger = 'click';
  @required @property({ attribute: false }) renderContent!: RenderContent;

  @state() private open = false;
  @query('.trigger') private triggerElement!: HTMLElement;

  private readonly popoverId = randomId();
  /**
   * The floating box, made when the popover first opens: a grid shows a
   * popover on every card, and most are never opened.
   */
  private content: UiPopoverContent | undefined;
  private closeTimer: number | undefined;

  override connectedCallback(): void {
    super.connectedCallback();
    this.syncContent();
    document.addEventListener('click', this.onDocumentClick);
    document.addEventListener('keydown', this.onKeydown);
  }

  override disconnectedCallback(): void {
    this.content?.remove();
    document.removeEventListener('click', this.onDocumentClick);
    document.removeEventListener('keydown', this.onKeydown);
    this.cancelClose();
    super.disconnectedCallback();
  }

  protected override updated(): void {
    this.syncContent();
  }

  private syncContent() {
    if (!this.content) {
      if (!this.open) return;
      this.content = document.createElement('ui-popover-content') as UiPopoverContent;
      this.content.addEventListener('pointerenter', () => this.onEnter());
      this.content.addEventListener('pointerleave', () => this.onLeave());
      this.content.addEventListener('focusin', () => this.onEnter());
      this.content.addEventListener('focusout', () => this.onLeave());
    }
    this.content.popoverId = this.popoverId;
    this.content.renderContent = this.renderContent;
    this.content.anchor = this.triggerElement;
    this.content.open = this.open;
    // Attached with its properties set: it requires them when it is attached.
    if (this.isConnected && !this.content.isConnected) document.body.append(this.content);
  }

  protected override render() {
    return html`<span
      class="trigger"
      role="button"
      tabindex="0"
      aria-haspopup="true"
      aria-expanded=${this.open}
      aria-describedby=${this.open ? this.popoverId : ''}
      @click=${this.onClick}
      @keydown=${this.onTriggerKeydown}
      @pointerenter=${this.onEnter}
      @pointerleave=${this.onLeave}
      @focus=${this.onEnter}
      @blur=${this.onLeave}
      ><slot></slot
    ></span>`;
  }

  private readonly onDocumentClick = (event: MouseEvent) => {
    if (this.trigger !== 'click' || !this.open) return;
    const path = event.composedPath();
    if (!path.includes(this) && !(this.content && path.includes(this.content))) this.open = false;
  };

  private readonly onKeydown = (event: KeyboardEvent) => {
    if (event.key === 'Escape' && this.open) {
      this.open = false;
      this.triggerElement.focus();
    }
  };

  private onClick() {
    if (this.trigger === 'click') this.open = !this.open;
  }

  private onTriggerKeydown(event: KeyboardEvent) {
    if (this.trigger === 'click' && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      this.open = !this.open;
    }
  }

  private onEnter() {
    if (this.trigger !== 'hover') return;
    this.cancelClose();
    this.open = true;
  }

  private onLeave() {
    if (this.trigger !== 'hover') return;
    this.cancelClose();
    this.closeTimer = window.setTimeout(() => {
      this.closeTimer = undefined;
      this.open = false;
    }, HOVER_DELAY_MS);
  }

  private cancelClose() {
    if (this.closeTimer !== undefined) {
      window.clearTimeout(this.closeTimer);
      this.closeTimer = undefined;
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-popover': UiPopover;
  }
}
