// Where a popover box goes beside its trigger: the first side where it fits,
// kept inside the window, with an arrow pointing at the trigger.

export const OFFSET_FROM_TRIGGER = 8;
export const MARGIN_FROM_VIEWPORT = 8;
export const ARROW_SIZE = 8;
export const ARROW_PADDING = 4;

export type Side = 'below' | 'above' | 'right' | 'left';

export interface Rect {
  top: number;
  left: number;
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

export interface Placement {
  side: Side;
  top: number;
  left: number;
  /** The arrow's offset along the box's edge that faces the trigger. */
  arrowOffset: number;
}

const SIDES: Side[] = ['below', 'above', 'right', 'left'];

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

export function placePopover(box: Rect, trigger: Rect, viewport: Viewport): Placement {
  const triggerBottom = trigger.top + trigger.height;
  const triggerRight = trigger.left + trigger.width;
  const space: Record<Side, number> = {
    below: viewport.height - triggerBottom,
    above: trigger.top,
    right: viewport.width - triggerRight,
    left: trigger.left,
  };
  const needed: Record<Side, number> = {
    below: box.height + OFFSET_FROM_TRIGGER + MARGIN_FROM_VIEWPORT,
    above: box.height + OFFSET_FROM_TRIGGER + MARGIN_FROM_VIEWPORT,
    right: box.width + OFFSET_FROM_TRIGGER + MARGIN_FROM_VIEWPORT,
    left: box.width + OFFSET_FROM_TRIGGER + MARGIN_FROM_VIEWPORT,
  };
  const side =
    SIDES.find((candidate) => space[candidate] >= needed[candidate]) ??
    SIDES.reduce((best, candidate) => (space[candidate] > space[best] ? candidate : best));

  const centreX = trigger.left + trigger.width / 2;
  const middleY = trigger.top + trigger.height / 2;
  let top: number;
  let left: number;
  switch (side) {
    case 'below':
      top = triggerBottom + OFFSET_FROM_TRIGGER;
      left = centreX - box.width / 2;
      break;
    case 'above':
      top = trigger.top - box.height - OFFSET_FROM_TRIGGER;
      left = centreX - box.width / 2;
      break;
    case 'left':
      left = trigger.left - box.width - OFFSET_FROM_TRIGGER;
      top = middleY - box.height / 2;
      break;
    case 'right':
      left = triggerRight + OFFSET_FROM_TRIGGER;
      top = middleY - box.height / 2;
      break;
  }

  left = clamp(left, MARGIN_FROM_VIEWPORT, viewport.width - box.width - MARGIN_FROM_VIEWPORT);
  if (side === 'below') {
    top = Math.max(Math.min(top, viewport.height - box.height - MARGIN_FROM_VIEWPORT), triggerBottom + OFFSET_FROM_TRIGGER);
  } else if (side === 'above') {
    top = Math.min(Math.max(MARGIN_FROM_VIEWPORT, top), trigger.top - OFFSET_FROM_TRIGGER - box.height);
  } else {
    top = clamp(top, MARGIN_FROM_VIEWPORT, viewport.height - box.height - MARGIN_FROM_VIEWPORT);
  }

  const arrowMin = ARROW_SIZE + ARROW_PADDING;
  const arrowOffset =
    side === 'below' || side === 'above'
      ? clamp(centreX - left, arrowMin, box.width - arrowMin)
      : clamp(middleY - top, arrowMin, box.height - arrowMin);
  return { side, top, left, arrowOffset };
}
