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

/** How many rows `count` items take in rows of `columns`. */
export function rowCount(count: number, columns: number): number {
  return Math.ceil(count / columns);
}

/** The indices of the items in row `row` of `count` items in rows of `columns`. */
export function rowIndices(row: number, columns: number, count: number): number[] {
  const indices: number[] = [];
  for (let index = row * columns; index < Math.min(count, (row + 1) * columns); index++) indices.push(index);
  return indices;
}
