import { LitElement, css, html, nothing, svg, type PropertyValues } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { borderBox } from '../../ui/styles.js';
import { highlightArrowPath, type Box } from './highlight-arrow-path.js';

/**
 * A layer over the whole window that draws a running dashed arrow from the
 * step being pointed at to its button. It never takes the pointer.
 */
@customElement('app-view-bootstrap-highlight-arrow')
export class AppViewBootstrapHighlightArrow extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        position: fixed;
        inset: 0;
        z-index: 2000;
        pointer-events: none;
        opacity: 0;
        transition: opacity var(--ui-transition);
      }
      :host([visible]) {
        opacity: 0.8;
      }
      svg {
        width: 100%;
        height: 100%;
      }
      path.line {
        fill: none;
        stroke: var(--ui-color-secondary);
        stroke-width: 3;
        stroke-dasharray: 8 6;
        stroke-linecap: round;
        animation: run 20s linear infinite;
      }
      marker path {
        fill: var(--ui-color-secondary);
      }
      @keyframes run {
        to {
          stroke-dashoffset: -1000;
        }
      }
    `,
  ];

  /** Where the step and its button are; undefined while either is unknown. */
  @property({ attribute: false }) boxes?: () => { from?: Box; to?: Box };
  @property({ type: Boolean, reflect: true }) visible = false;
  @state() private path?: string;

  private frame = 0;
  private readonly resizeObserver = new ResizeObserver(() => this.schedule());

  override connectedCallback(): void {
    super.connectedCallback();
    this.resizeObserver.observe(document.body);
  }

  override disconnectedCallback(): void {
    this.resizeObserver.disconnect();
    cancelAnimationFrame(this.frame);
    super.disconnectedCallback();
  }

  protected override updated(changed: PropertyValues<this>): void {
    if (changed.has('boxes')) this.schedule();
  }

  /** Measures again in the next frame, at most once per frame. */
  schedule(): void {
    cancelAnimationFrame(this.frame);
    this.frame = requestAnimationFrame(() => {
      const { from, to } = this.boxes?.() ?? {};
      this.visible = from !== undefined && to !== undefined;
      if (from && to) this.path = highlightArrowPath(from, to).d;
    });
  }

  protected override render() {
    if (!this.path) return nothing;
    return html`<svg aria-hidden="true">
      <defs>
        <marker id="head" viewBox="0 0 10 10" markerWidth="10" markerHeight="10" refX="5" refY="3.5" orient="auto">
          ${svg`<path d="M 5 0 L 2 7 L 8 7 Z"></path>`}
        </marker>
      </defs>
      ${svg`<path class="line" d=${this.path} marker-end="url(#head)"></path>`}
    </svg>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-highlight-arrow': AppViewBootstrapHighlightArrow;
  }
}
