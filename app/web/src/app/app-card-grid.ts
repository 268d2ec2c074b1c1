import { flow } from '@lit-labs/virtualizer/layouts/flow.js';
import type { RangeChangedEvent } from '@lit-labs/virtualizer/events.js';
import { virtualize } from '@lit-labs/virtualizer/virtualize.js';
import { LitElement, css, html, type TemplateResult } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { keyed } from 'lit/directives/keyed.js';
import { COLOR_SCHEME_QUERY } from '../framework/app-initialization.js';
import { cssLengthToPixels } from '../framework/css-length.js';
import { shadowPicture } from '../ui/shadow-image.js';
import { borderBox } from '../ui/styles.js';
import '../ui/ui-card.js';
import { cardGridLayout, rowCount, rowIndices, type CardGridPreserve } from './card-grid-layout.js';

/** How a card (`ui-card`) looks here: its computed shadow and corner radius. */
interface CardLook {
  boxShadow: string;
  radius: number;
}

function readCardLook(): CardLook {
  const probe = document.createElement('ui-card');
  probe.style.cssText = 'position:absolute;visibility:hidden;pointer-events:none';
  document.body.appendChild(probe);
  const style = getComputedStyle(probe);
  const look = { boxShadow: style.boxShadow, radius: Number.parseFloat(style.borderTopLeftRadius) || 0 };
  probe.remove();
  return look;
}

/**
 * A grid of equal cards (`ui-card`s that fill their cells) over `items`. Only
 * the rows near the visible part of the page are rendered, so thousands of
 * cards scroll as smoothly as ten. The cards share one picture of their
 * shadow, which the grid lays around each of them.
 */
@customElement('app-card-grid')
export class AppCardGrid<T = unknown> extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .row {
        display: grid;
        width: 100%;
      }
      .cell {
        min-width: 0;
      }
    `,
  ];

  @property({ attribute: false }) items: readonly T[] = [];
  @property({ attribute: false }) renderItem: (item: T, index: number) => TemplateResult = () => html``;
  @property({ type: Number, attribute: 'item-width' }) itemWidth = 300;
  @property({ type: Number, attribute: 'item-height' }) itemHeight = 110;
  @property() preserve: CardGridPreserve = 'area';

  @state() private width = 0;
  private gap = 0;
  private paddingBottom = 0;
  /** The rows' numbers: a row's cards are taken from `items` as it is drawn. */
  private rows: number[] = [];
  private rowsOf: { items: readonly T[]; columns: number } | undefined;
  /** One more whenever the rows become fewer than drawn: each gets a virtualiser of its own. */
  private shrinks = 0;
  /** The last row the virtualiser draws (-1 for none). */
  private lastDrawnRow = -1;
  private cardLook: CardLook | undefined;

  private readonly resizeObserver = new ResizeObserver(([entry]) => {
    this.width = Math.floor(entry.contentRect.width);
  });
  private readonly colorScheme = window.matchMedia(COLOR_SCHEME_QUERY);
  private readonly onColorSchemeChange = () => {
    this.cardLook = undefined;
    this.requestUpdate();
  };

  override connectedCallback(): void {
    super.connectedCallback();
    this.gap = cssLengthToPixels('var(--ui-size-2)');
    this.paddingBottom = cssLengthToPixels('var(--ui-size-4)');
    this.cardLook = undefined;
    this.resizeObserver.observe(this);
    this.colorScheme.addEventListener('change', this.onColorSchemeChange);
  }

  override disconnectedCallback(): void {
    this.resizeObserver.disconnect();
    this.colorScheme.removeEventListener('change', this.onColorSchemeChange);
    super.disconnectedCallback();
  }

  /** The style that draws the cards' shadows as one picture; none where they draw their own. */
  private shadowStyle(cardWidth: number, cardHeight: number): string {
    this.cardLook ??= readCardLook();
    const picture = shadowPicture(this.cardLook.boxShadow, cardHeight, this.cardLook.radius);
    // The cards share the row's width: some are a fraction of a pixel narrower than the rounded width.
    if (!picture || cardWidth - 1 < picture.minimumWidth) return '';
    return `--ui-card-box-shadow: none; --ui-card-border-image: ${picture.borderImage};`;
  }

  private rowsFor(columns: number): number[] {
    if (this.rowsOf?.items !== this.items || this.rowsOf.columns !== columns) {
      // A new list each time: the virtualiser lays its rows out again only for a new one.
      const rows = Array.from({ length: rowCount(this.items.length, columns) }, (_, row) => row);
      if (rows.length <= this.lastDrawnRow) {
        this.shrinks += 1;
        this.lastDrawnRow = -1;
      }
      this.rows = rows;
      this.rowsOf = { items: this.items, columns };
    }
    return this.rows;
  }

  private readonly onRangeChanged = (event: RangeChangedEvent) => {
    this.lastDrawnRow = event.last;
  };

  protected override render() {
    if (this.width === 0) return html``;
    const { columns, cardWidth, cardHeight } = cardGridLayout(this.width, this.itemWidth, this.itemHeight, this.gap, this.preserve);
    const rowStyle = `grid-template-columns: repeat(${columns}, minmax(0, 1fr)); column-gap: ${this.gap}px; height: ${
      cardHeight + this.gap
    }px; padding-bottom: ${this.gap}px;`;
    const rows = this.rowsFor(columns);
    // Fewer rows than are drawn get a new virtualiser on an element of its
    // own. Given a list without the rows it had drawn, the virtualiser
    // anchors on them: scrolled down a long list, a short one left the old
    // cards on screen. A new one draws a frame later and makes every card
    // anew, so a list that still has the drawn rows keeps the one there is,
    // and its cards (a search at the top of the list, say).
    return html`<div
      class="grid"
      part="grid"
      style="padding-bottom: ${this.paddingBottom}px; ${this.shadowStyle(cardWidth, cardHeight)}"
    >
      ${keyed(
        this.shrinks,
        html`<div class="rows" @rangeChanged=${this.onRangeChanged}>
          ${virtualize({
            // Named, so that a new virtualiser need not load it before it draws.
            layout: flow(),
            items: rows,
            keyFunction: (row: number) => row,
            renderItem: (row: number) =>
              html`<div class="row" style=${rowStyle}>
                ${rowIndices(row, columns, this.items.length).map(
                  (index) => html`<div class="cell">${this.renderItem(this.items[index], index)}</div>`,
                )}
              </div>`,
          })}
        </div>`,
      )}
    </div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-card-grid': AppCardGrid;
  }
}
