import { consume } from '@lit/context';
import { LitElement, css, html, type PropertyValues } from 'lit';
import { customElement, property, query, state } from 'lit/decorators.js';
import { styleMap } from 'lit/directives/style-map.js';
import { required } from '../framework/required.js';
import { formDisabledContext } from './form-contexts.js';
import { borderBox, emit } from './styles.js';

export interface RangeStop {
  value: number;
  label: string;
}

export interface RangeDetail {
  value: number;
}

/** The value bubble stays this far inside the window. */
export const VALUE_TOOLTIP_MARGIN = 16;
/** A stop this close to the value lets the pointer through, so dragging is not captured by it. */
export const STOP_SNAP_DELTA = 5;

/** Space kept between two stop labels on one row, in pixels. */
export const STOP_LABEL_GAP = 8;

export interface LabelExtent {
  left: number;
  right: number;
}

/**
 * The row of each stop label, left to right: the first row where it keeps
 * clear of the label placed last on that row. Labels that fit side by side
 * share the first row; crowded ones (long words, stops close together) move
 * below, so none covers another.
 */
export function stopLabelRows(extents: readonly LabelExtent[], gap = STOP_LABEL_GAP): number[] {
  const rowEnds: number[] = [];
  return extents.map(({ left, right }) => {
    let row = rowEnds.findIndex((end) => left >= end + gap);
    if (row < 0) row = rowEnds.length;
    rowEnds[row] = right;
    return row;
  });
}

/** The share of a stop label left of its stop: 10 % at the minimum, 90 % at the maximum, else half. */
function labelAnchor(value: number, min: number, max: number): number {
  return value <= min ? 0.1 : value >= max ? 0.9 : 0.5;
}

/**
 * Position of a value on the track, in percent. A value outside the range
 * (a stored setting edited by hand) is kept as it is, but drawn at the end
 * of the track it lies beyond, never past it.
 */
export function rangePercent(value: number, min: number, max: number): number {
  if (max === min) return 0;
  return Math.min(100, Math.max(0, ((value - min) / (max - min)) * 100));
}

/** A slider in steps of 1 with a filled track, a value bubble and labelled stops. */
@customElement('ui-input-range')
export class UiInputRange extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        --thumb-size: 1.25rem;
        --track-height: 0.4rem;
        display: block;
        padding-top: calc(var(--ui-font-size-small) + var(--ui-size-5));
        padding-bottom: var(--ui-size-2);
      }
      .slider {
        position: relative;
        height: var(--thumb-size);
        margin: 0 calc(var(--thumb-size) / 2);
      }
      .track,
      .fill {
        position: absolute;
        top: 50%;
        height: var(--track-height);
        transform: translateY(-50%);
        border-radius: var(--track-height);
      }
      .track {
        left: 0;
        right: 0;
        background: var(--ui-color-border);
      }
      .fill {
        left: 0;
        background: var(--ui-color-primary);
      }
      input {
        position: absolute;
        inset: 0 calc(var(--thumb-size) / -2);
        width: calc(100% + var(--thumb-size));
        margin: 0;
        appearance: none;
        background: none;
        cursor: pointer;
        z-index: 2;
      }
      input::-webkit-slider-thumb {
        appearance: none;
        width: var(--thumb-size);
        height: var(--thumb-size);
        border-radius: 50%;
        background: var(--ui-color-primary);
        border: var(--ui-border-width) solid var(--ui-color-surface);
        box-shadow: var(--ui-elevation-1);
      }
      input:focus-visible::-webkit-slider-thumb {
        outline: var(--ui-border-width) solid var(--ui-color-primary-active);
      }
      input:disabled {
        cursor: default;
      }
      :host([disabled]) .slider,
      .slider.disabled {
        opacity: var(--ui-opacity-disabled);
      }
      .bubble {
        position: absolute;
        bottom: calc(100% + var(--ui-size-2));
        padding: var(--ui-size-1) var(--ui-size-2);
        border-radius: var(--ui-border-radius);
        background: var(--ui-color-primary);
        color: var(--ui-color-primary-inverse);
        font-size: var(--ui-font-size-small);
        white-space: nowrap;
        pointer-events: none;
      }
      .stop {
        position: absolute;
        top: 50%;
        width: 0.6rem;
        height: 0.6rem;
        padding: 0;
        border: none;
        border-radius: 50%;
        background: var(--ui-color-border);
        transform: translate(-50%, -50%);
        cursor: pointer;
        z-index: 3;
      }
      .stop.active {
        background: var(--ui-color-primary);
      }
      .stop.snapped,
      .label.snapped {
        pointer-events: none;
      }
      .labels {
        --label-line: calc(var(--ui-font-size-small) * 1.5);
        position: relative;
        height: calc(var(--label-line) * var(--label-rows, 1));
        margin: var(--ui-size-2) calc(var(--thumb-size) / 2) 0;
      }
      .label {
        position: absolute;
        top: 0;
        padding: 0;
        border: none;
        background: none;
        color: var(--ui-color-muted);
        font: inherit;
        font-size: var(--ui-font-size-small);
        white-space: nowrap;
        cursor: pointer;
      }
      .label.active {
        color: var(--ui-color-primary);
      }
    `,
  ];

  @required @property({ type: Number }) min!: number;
  @required @property({ type: Number }) max!: number;
  @required @property({ type: Number }) value!: number;
  @property({ type: Array }) stops: RangeStop[] = [];
  @property({ type: Boolean, reflect: true }) disabled = false;

  @consume({ context: formDisabledContext, subscribe: true })
  @state()
  private formDisabled = false;

  @state() private bubbleShift = 0;
  /** Per stop label: its row and how far it is moved to stay inside the track. */
  @state() private labelLayout: Array<{ row: number; shift: number }> = [];

  private readonly labelsObserver = new ResizeObserver(() => this.layOutLabels());

  @query('.bubble') private bubble?: HTMLElement;

  protected override render() {
    const disabled = this.disabled || this.formDisabled;
    const percent = rangePercent(this.value, this.min, this.max);
    const rows = Math.max(1, ...this.labelLayout.map(({ row }) => row + 1));
    return html`
      <div class="slider ${disabled ? 'disabled' : ''}">
        <div class="track"></div>
        <div class="fill" style=${styleMap({ width: `${percent}%` })}></div>
        <div
          class="bubble"
          style=${styleMap({ left: `${percent}%`, transform: `translateX(calc(-50% + ${this.bubbleShift}px))` })}
        >
          ${this.value}
        </div>
        ${this.stops.map(
          (stop) =>
            html`<button
              type="button"
              tabindex="-1"
              aria-hidden="true"
              class="stop ${this.stopClasses(stop)}"
              style=${styleMap({ left: `${rangePercent(stop.value, this.min, this.max)}%` })}
              ?disabled=${disabled}
              @click=${() => this.select(stop.value)}
            ></button>`,
        )}
        <input
          type="range"
          step="1"
          min=${this.min}
          max=${this.max}
          .value=${String(this.value)}
          ?disabled=${disabled}
          @input=${this.onInput}
          @change=${(event: Event) => event.stopPropagation()}
        />
      </div>
      <div class="labels" style=${styleMap({ '--label-rows': String(rows) })}>
        ${this.stops.map(
          (stop, index) =>
            html`<button
              type="button"
              tabindex="-1"
              class="label ${this.stopClasses(stop)}"
              style=${styleMap({
                left: `${rangePercent(stop.value, this.min, this.max)}%`,
                top: `calc(${this.labelLayout[index]?.row ?? 0} * var(--label-line))`,
                transform: `translateX(calc(${-labelAnchor(stop.value, this.min, this.max) * 100}% + ${
                  this.labelLayout[index]?.shift ?? 0
                }px))`,
              })}
              ?disabled=${disabled}
              @click=${() => this.select(stop.value)}
            >
              ${stop.label}
            </button>`,
        )}
      </div>
    `;
  }

  override disconnectedCallback(): void {
    this.labelsObserver.disconnect();
    super.disconnectedCallback();
  }

  protected override firstUpdated(): void {
    const labels = this.renderRoot.querySelector('.labels');
    if (labels) this.labelsObserver.observe(labels);
  }

  protected override updated(changed: PropertyValues<this>): void {
    if (changed.has('value') || changed.has('min') || changed.has('max')) this.keepBubbleInWindow();
    // Label texts change with the language (new stops); their widths decide the rows.
    if (changed.has('stops') || changed.has('min') || changed.has('max')) this.layOutLabels();
  }

  private stopClasses(stop: RangeStop): string {
    return [
      this.value >= stop.value ? 'active' : '',
      Math.abs(this.value - stop.value) <= STOP_SNAP_DELTA ? 'snapped' : '',
    ].join(' ');
  }

  // Each label is measured where its stop puts it, moved back inside the
  // track when it sticks out, and given the first row where it fits.
  private layOutLabels() {
    const container = this.renderRoot.querySelector<HTMLElement>('.labels');
    if (!container) return;
    const width = container.clientWidth;
    const labels = [...container.querySelectorAll<HTMLElement>('.label')];
    const placed = labels.map((label, index) => {
      const stop = this.stops[index];
      const size = label.offsetWidth;
      const left = (rangePercent(stop.value, this.min, this.max) / 100) * width - labelAnchor(stop.value, this.min, this.max) * size;
      const shift = Math.max(0, -left) + Math.min(0, width - (left + size));
      return { left: left + shift, right: left + shift + size, shift };
    });
    const rows = stopLabelRows(placed);
    const layout = placed.map(({ shift }, index) => ({ row: rows[index], shift: Math.round(shift) }));
    if (JSON.stringify(layout) !== JSON.stringify(this.labelLayout)) this.labelLayout = layout;
  }

  // The value bubble is moved back inside the window near its edges.
  private keepBubbleInWindow() {
    if (!this.bubble) return;
    const box = this.bubble.getBoundingClientRect();
    const left = box.left - this.bubbleShift;
    const right = left + box.width;
    let shift = 0;
    if (left < VALUE_TOOLTIP_MARGIN) shift = VALUE_TOOLTIP_MARGIN - left;
    else if (right > window.innerWidth - VALUE_TOOLTIP_MARGIN) shift = window.innerWidth - VALUE_TOOLTIP_MARGIN - right;
    if (shift !== this.bubbleShift) this.bubbleShift = shift;
  }

  private onInput(event: Event) {
    event.stopPropagation();
    const input = event.target as HTMLInputElement;
    if (!this.select(Number(input.value))) input.value = String(this.value);
  }

  private select(value: number): boolean {
    const accepted = emit<RangeDetail>(this, 'input', { value }, true);
    if (accepted) this.value = value;
    return accepted;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-input-range': UiInputRange;
  }
}
