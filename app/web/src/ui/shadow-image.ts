// A box shadow drawn once, as an image. Without a GPU the web view paints on
// the CPU, and there a blurred shadow is blurred again whenever its box is
// painted: a screen of cards that all change blurs some two hundred wide
// shadows for one frame. Cards of one size share one picture of their shadow
// instead, laid around each card as a nine-piece border image: painting it
// copies pixels.

/** One shadow of a `box-shadow` list, lengths in pixels, colour components 0..255 and alpha 0..1. */
export interface ShadowLayer {
  x: number;
  y: number;
  blur: number;
  spread: number;
  color: { r: number; g: number; b: number; a: number };
}

export interface Sides {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

/**
 * Where a card lies in the picture of its shadow, and how the picture is
 * cut: the corners and the upper and lower halves are drawn as they are;
 * only the one column of pixels in the middle is stretched to the card's
 * width, where the shadow is the same along the card's upper and lower edge.
 * So the picture fits every card of its height that is at least
 * `minimumWidth` wide.
 */
export interface ShadowImageLayout {
  width: number;
  height: number;
  card: { x: number; y: number; width: number; height: number };
  /** How far the shadow reaches beyond the card on each side. */
  outset: Sides;
  /** The border image's slices: the same in pixels of the picture and of the page. */
  slice: Sides;
  minimumWidth: number;
}

/**
 * The shadows of a computed `box-shadow` (colour first, lengths in px, as the
 * engine writes it); undefined for none, an inset shadow or a colour that is
 * not rgb()/rgba().
 */
export function parseBoxShadow(value: string): ShadowLayer[] | undefined {
  if (value.trim() === '' || value.trim() === 'none') return undefined;
  const layers: ShadowLayer[] = [];
  for (const text of value.split(/,(?![^(]*\))/)) {
    if (/\binset\b/.test(text)) return undefined;
    const color = /rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:[\s,/]+([\d.]+)(%?))?\s*\)/.exec(text);
    if (!color) return undefined;
    const lengths = text
      .replace(color[0], ' ')
      .trim()
      .split(/\s+/)
      .map((length) => (/^-?[\d.]+(px)?$/.test(length) ? Number.parseFloat(length) : Number.NaN));
    if (lengths.length < 2 || lengths.length > 4 || lengths.some(Number.isNaN)) return undefined;
    const [x, y, blur = 0, spread = 0] = lengths;
    const alpha = color[4] === undefined ? 1 : Number(color[4]) / (color[5] === '%' ? 100 : 1);
    layers.push({ x, y, blur, spread, color: { r: Number(color[1]), g: Number(color[2]), b: Number(color[3]), a: alpha } });
  }
  return layers;
}

/** How far a shadow is seen beyond its box: its blur is a Gaussian of sigma blur/2, invisible beyond three sigmas. */
function reach(layer: ShadowLayer): number {
  return 1.5 * layer.blur + layer.spread;
}

/** The picture of the shadows of a card of this height and corner radius (px). */
export function shadowImageLayout(layers: readonly ShadowLayer[], cardHeight: number, radius: number): ShadowImageLayout {
  const most = (of: (layer: ShadowLayer) => number) => Math.max(0, ...layers.map((layer) => Math.ceil(of(layer))));
  const outset = {
    top: most((layer) => reach(layer) - layer.y),
    right: most((layer) => reach(layer) + layer.x),
    bottom: most((layer) => reach(layer) + layer.y),
    left: most((layer) => reach(layer) - layer.x),
  };
  // Along the upper edge the shadow changes up to this far inside either end of the card.
  const inner = Math.ceil(radius) + most((layer) => reach(layer) + Math.abs(layer.x));
  const card = { x: outset.left, y: outset.top, width: 2 * inner + 1, height: cardHeight };
  const upper = Math.floor(cardHeight / 2);
  return {
    width: outset.left + card.width + outset.right,
    height: outset.top + cardHeight + outset.bottom,
    card,
    outset,
    slice: {
      top: outset.top + upper,
      right: outset.right + inner,
      bottom: outset.bottom + cardHeight - upper,
      left: outset.left + inner,
    },
    minimumWidth: card.width,
  };
}

/** The `border-image` that lays the picture at `url` around a card. */
export function shadowBorderImage(url: string, layout: ShadowImageLayout): string {
  const { slice, outset } = layout;
  const sides = ({ top, right, bottom, left }: Sides, unit: string) =>
    `${top}${unit} ${right}${unit} ${bottom}${unit} ${left}${unit}`;
  return `url("${url}") ${sides(slice, '')} / ${sides(slice, 'px')} / ${sides(outset, 'px')} stretch`;
}

/**
 * Draws the shadows outside the card, as `box-shadow` does: each shadow's
 * blur is the canvas's own (the engine's), taken as a mask, and the shadows
 * are laid over one another in floating point, so that many faint ones do
 * not add up rounding errors.
 */
function drawShadowImage(layers: readonly ShadowLayer[], layout: ShadowImageLayout, radius: number): HTMLCanvasElement {
  const { width, height, card } = layout;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Error('no 2D context');
  const red = new Float32Array(width * height);
  const green = new Float32Array(width * height);
  const blue = new Float32Array(width * height);
  const alpha = new Float32Array(width * height);
  // Each shape lies this far left of the picture and casts its shadow into it.
  const away = width + 2 * Math.max(...layers.map(reach));
  for (const layer of layers) {
    context.clearRect(0, 0, width, height);
    context.shadowColor = 'black';
    context.shadowBlur = layer.blur;
    context.shadowOffsetX = layer.x + away;
    context.shadowOffsetY = layer.y;
    context.beginPath();
    context.roundRect(
      card.x - layer.spread - away,
      card.y - layer.spread,
      card.width + 2 * layer.spread,
      card.height + 2 * layer.spread,
      radius > 0 ? radius + layer.spread : 0,
    );
    context.fill();
    const mask = context.getImageData(0, 0, width, height).data;
    const { r, g, b, a } = layer.color;
    for (let i = 0; i < alpha.length; i++) {
      const over = (a * mask[4 * i + 3]) / 255;
      if (over === 0) continue;
      red[i] = r * over + red[i] * (1 - over);
      green[i] = g * over + green[i] * (1 - over);
      blue[i] = b * over + blue[i] * (1 - over);
      alpha[i] = over + alpha[i] * (1 - over);
    }
  }
  context.shadowColor = 'transparent';
  const pixels = context.createImageData(width, height);
  for (let i = 0; i < alpha.length; i++) {
    if (alpha[i] === 0) continue;
    pixels.data[4 * i] = Math.round(red[i] / alpha[i]);
    pixels.data[4 * i + 1] = Math.round(green[i] / alpha[i]);
    pixels.data[4 * i + 2] = Math.round(blue[i] / alpha[i]);
    pixels.data[4 * i + 3] = Math.round(255 * alpha[i]);
  }
  context.putImageData(pixels, 0, 0);
  // A box shadow is not drawn beneath its box.
  context.globalCompositeOperation = 'destination-out';
  context.beginPath();
  context.roundRect(card.x, card.y, card.width, card.height, radius);
  context.fill();
  return canvas;
}

function objectUrl(canvas: HTMLCanvasElement): string {
  const data = atob(canvas.toDataURL('image/png').split(',')[1]);
  const bytes = new Uint8Array(data.length);
  for (let i = 0; i < data.length; i++) bytes[i] = data.charCodeAt(i);
  return URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
}

export interface ShadowPicture {
  /** The `border-image` value that draws the shadow around a card. */
  borderImage: string;
  minimumWidth: number;
}

// The few last pictures: a window that is resized makes a new one per card height.
const pictures = new Map<string, ShadowPicture & { url: string }>();
const PICTURES_KEPT = 4;

/**
 * The shadow `boxShadow` (computed) of a card of this height and corner
 * radius as a border image; undefined where it cannot be drawn so (the card
 * keeps its own shadow then).
 */
export function shadowPicture(boxShadow: string, cardHeight: number, radius: number): ShadowPicture | undefined {
  const key = `${boxShadow}|${cardHeight}|${radius}`;
  const kept = pictures.get(key);
  if (kept) {
    pictures.delete(key);
    pictures.set(key, kept);
    return kept;
  }
  const layers = parseBoxShadow(boxShadow);
  if (!layers || cardHeight <= 0) return undefined;
  const layout = shadowImageLayout(layers, cardHeight, radius);
  let url: string;
  try {
    url = objectUrl(drawShadowImage(layers, layout, radius));
  } catch (error) {
    console.warn('The card shadow is drawn by each card:', error);
    return undefined;
  }
  const picture = { url, borderImage: shadowBorderImage(url, layout), minimumWidth: layout.minimumWidth };
  pictures.set(key, picture);
  for (const [old, { url: oldUrl }] of pictures) {
    if (pictures.size <= PICTURES_KEPT) break;
    pictures.delete(old);
    URL.revokeObjectURL(oldUrl);
  }
  return picture;
}
