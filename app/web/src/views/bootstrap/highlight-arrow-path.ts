// The dashed curve from a step of the explanation to the button it talks about.

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface ArrowPath {
  start: Point;
  end: Point;
  control1: Point;
  control2: Point;
  /** The SVG path data. */
  d: string;
}

/** From right of the step, halfway down, to just below the button's middle. */
export function highlightArrowPath(step: Box, button: Box): ArrowPath {
  const start = { x: step.left + step.width + 20, y: step.top + step.height / 2 };
  const end = { x: button.left + button.width / 2, y: button.top + button.height + 15 };
  const control1 = { x: start.x + Math.abs(end.x - start.x) * 0.5, y: start.y };
  const control2 = { x: end.x, y: start.y + (end.y - start.y) * 0.5 };
  const point = ({ x, y }: Point) => `${x} ${y}`;
  return {
    start,
    end,
    control1,
    control2,
    d: `M ${point(start)} C ${point(control1)}, ${point(control2)}, ${point(end)}`,
  };
}
