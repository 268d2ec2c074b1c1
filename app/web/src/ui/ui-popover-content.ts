import { LitElement, css, html, nothing, type PropertyValues, type TemplateResult } from 'lit';
import { customElement, property, query, state } from 'lit/decorators.js';
import { styleMap } from 'lit/directives/style-map.js';
import { required } from '../framework/required.js';
import { ARROW_SIZE, placePopover, type Placement } from './popover-placement.js';
import { borderBox } from './styles.js';

export type RenderContent = () => TemplateResult | string | typeof nothing;

/**
 * The floating box of a `ui-popover`. It lives in the document body, so no
 * ancestor's overflow clips it.
 */
@customElement('ui-popover-content')
export class UiPopoverContent extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        position: fixed;
        top: 0;
        left: 0;
        z-index: 1000;
        display: none;
        max-width: min(24rem, calc(100vw - 16px));
        font-family: var(--ui-font-family-sans-serif);
        font-size: var(--ui-font-size-small);
        color: var(--ui-color-text);
      }
      :host([open]) {
        display: block;
      }
      .box {
        position: relative;
        padding: var(--ui-size-2) var(--ui-size-3);
        background: var(--ui-color-surface);
        border-radius: var(--ui-border-radius-medium);
        box-shadow: var(--ui-elevation-2);
      }
      .arrow {
        position: absolute;
        width: ${ARROW_SIZE}px;
        height: ${ARROW_SIZE}px;
        background: var(--ui-color-surface);
        transform: translate(-50%, -50%) rotate(45deg);
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) open = false;
  @required @property() popoverId!: string;
  @property({ attribute: false }) anchor?: HTMLElement;
  @required @property({ attribute: false }) renderContent!: RenderContent;

  @state() private placement: Placement | undefined;
  @query('.box') private box?: HTMLElement;

  private frame = 0;
  private readonly resizeObserver = new ResizeObserver(() => this.schedulePlacement());

  override connectedCallback(): void {
    super.connectedCallback();
    this.setAttribute('role', 'tooltip');
    this.resizeObserver.observe(this);
    window.addEventListener('resize', this.onWindowChange);
    window.addEventListener('scroll', this.onWindowChange, true);
  }

  override disconnectedCallback(): void {
    this.resizeObserver.disconnect();
    window.removeEventListener('resize', this.onWindowChange);
    window.removeEventListener('scroll', this.onWindowChange, true);
    cancelAnimationFrame(this.frame);
    super.disconnectedCallback();
  }

  private readonly onWindowChange = () => this.schedulePlacement();

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('popoverId')) this.id = this.popoverId;
    if (changed.has('anchor')) {
      const previous = changed.get('anchor');
      if (previous) this.resizeObserver.unobserve(previous);
      if (this.anchor) this.resizeObserver.observe(this.anchor);
    }
  }

  protected override updated(changed: PropertyValues<this>): void {
    if (changed.has('open') || changed.has('anchor') || changed.has('renderContent')) this.schedulePlacement();
  }

  /** Places the box again in the next animation frame. */
  schedulePlacement(): void {
    cancelAnimationFrame(this.frame);
    this.frame = requestAnimationFrame(() => this.place());
  }

  private place() {
    if (!this.open || !this.anchor || !this.box) return;
    const trigger = this.anchor.getBoundingClientRect();
    if (trigger.width === 0 && trigger.height === 0) return;
    const box = this.box.getBoundingClientRect();
    this.placement = placePopover(
      { top: 0, left: 0, width: box.width, height: box.height },
      { top: trigger.top, left: trigger.left, width: trigger.width, height: trigger.height },
      { width: window.innerWidth, height: window.innerHeight },
    );
    this.style.transform = `translate(${Math.round(this.placement.left)}px, ${Math.round(this.placement.top)}px)`;
  }

  protected override render() {
    return html`<div class="box" part="box">
      ${this.open ? this.renderContent() : nothing}${this.renderArrow()}
    </div>`;
  }

  private renderArrow() {
    const placement = this.placement;
    if (!placement) return nothing;
    const offset = `${placement.arrowOffset}px`;
    const position =
      placement.side === 'below'
        ? { top: '0', left: offset }
        : placement.side === 'above'
          ? { top: '100%', left: offset }
          : placement.side === 'right'
            ? { top: offset, left: '0' }
            : { top: offset, left: '100%' };
    return html`<div class="arrow" style=${styleMap(position)}></div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-popover-content': UiPopoverContent;
  }
}
