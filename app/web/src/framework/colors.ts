// Colour helpers: text colour on a service's colour, and reading any CSS
// colour text as red, green and blue.

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

/** Black text on light colours, white on dark ones (perceived brightness). */
export function contrastTextColor(red: number, green: number, blue: number): string {
  return 0.299 * red + 0.587 * green + 0.114 * blue > 186 ? 'var(--ui-color-black)' : 'var(--ui-color-white)';
}

/** Reads "#rrggbb" (as a 2D context normalises an opaque colour). */
export function parseHexColor(hex: string): Rgb | undefined {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex.trim());
  if (!match) return undefined;
  return { r: parseInt(match[1], 16), g: parseInt(match[2], 16), b: parseInt(match[3], 16) };
}

let context: CanvasRenderingContext2D | null | undefined;

/**
 * Any CSS colour text to {r, g, b}: the page's 2D drawing context normalises
 * it to "#rrggbb", whose pairs are read. Black for a text it cannot read.
 */
export function parseColor(color: string): Rgb {
  context ??= document.createElement('canvas').getContext('2d');
  if (!context) {
    throw new Error('No 2D drawing context to read colours with');
  }
  context.fillStyle = '#000000';
  context.fillStyle = color;
  const normalized = String(context.fillStyle);
  const rgb = parseHexColor(normalized) ?? parseRgbaText(normalized);
  if (!rgb) {
    throw new Error(`Unreadable colour: ${normalized}`);
  }
  return rgb;
}

// A colour with transparency comes back as "rgba(r, g, b, a)".
function parseRgbaText(text: string): Rgb | undefined {
  const match = /^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)/.exec(text);
  if (!match) return undefined;
  return { r: Number(match[1]), g: Number(match[2]), b: Number(match[3]) };
}
