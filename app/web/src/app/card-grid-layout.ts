// How many equal cards fit side by side, and how large they are.

export type CardGridPreserve = 'area' | 'aspect-ratio';

export interface CardGridLayout {
  columns: number;
  cardWidth: number;
  cardHeight: number;
}

/**
 * Cards of the ideal width `itemWidth` with `gap` between them fill the
 * `available` width; one more column is added when at least half a card is
 * left over. The cards then share the width equally and keep the ideal area,
 * or the ideal aspect ratio. There is always at least one column.
 */
export function cardGridLayout(
  available: number,
  itemWidth: number,
  itemHeight: number,
  gap: number,
  preserve: CardGridPreserve = 'area',
): CardGridLayout {
  let columns = 1;
  if (available >= itemWidth) {
    columns = Math.floor((available - itemWidth) / (itemWidth + gap)) + 1;
    const rest = available - columns * itemWidth - (columns - 1) * gap;
    if (rest >= (itemWidth + gap) / 2) columns += 1;
  }
  const cardWidth = Math.max(1, Math.round((available - (columns - 1) * gap) / columns));
  const cardHeight =
    preserve === 'aspect-ratio'
      ? Math.round((cardWidth * itemHeight) / itemWidth)
      : Math.round((itemWidth * itemHeight) / cardWidth);
  return { columns, cardWidth, cardHeight };
}

/** The items in rows of `columns`. */
export function chunkRows<T>(items: readonly T[], columns: number): T[][] {
  const rows: T[][] = [];
  for (let start = 0; start < items.length; start += columns) rows.push(items.slice(start, start + columns));
  return rows;
}
