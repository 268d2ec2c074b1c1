import assert from 'node:assert/strict';
import { test } from 'node:test';
import { placePopover, type Rect } from '../src/ui/popover-placement.js';

const viewport = { width: 800, height: 600 };
const box = { top: 0, left: 0, width: 200, height: 100 };
const at = (left: number, top: number, width = 40, height = 20): Rect => ({ left, top, width, height });

test('the box takes the first side where it fits: below, above, right, left', () => {
  const cases: Array<{ trigger: Rect; side: string; top: number; left: number }> = [
    { trigger: at(380, 100), side: 'below', top: 128, left: 300 },
    // Near the bottom edge it opens above.
    { trigger: at(380, 550), side: 'above', top: 442, left: 300 },
    // A tall box that fits neither above nor below goes to the right, centred on the trigger.
    { trigger: at(100, 290), side: 'right', top: 150, left: 148 },
  ];
  for (const { trigger, side, top, left } of cases) {
    const tall = side === 'right' ? { ...box, height: 300 } : box;
    assert.deepEqual(
      (({ side, top, left }) => ({ side, top, left }))(placePopover(tall, trigger, viewport)),
      { side, top, left },
      JSON.stringify(trigger),
    );
  }
});

test('a box that fits nowhere goes to the side with the most space', () => {
  const huge = { top: 0, left: 0, width: 900, height: 700 };
  assert.equal(placePopover(huge, at(10, 500, 780), viewport).side, 'above');
  assert.equal(placePopover(huge, at(700, 10), viewport).side, 'left');
});

test('the box stays inside the window and the arrow keeps pointing at the trigger', () => {
  // A trigger at the left edge: the box is pushed right to the margin, the
  // arrow moves left to the trigger's centre but not beyond the box's end.
  const left = placePopover(box, at(0, 100, 10, 20), viewport);
  assert.equal(left.left, 8);
  assert.equal(left.arrowOffset, 12);
  const right = placePopover(box, at(790, 100, 10, 20), viewport);
  assert.equal(right.left, 800 - 200 - 8);
  assert.equal(right.arrowOffset, 200 - 12);
  const centred = placePopover(box, at(380, 100), viewport);
  assert.equal(centred.arrowOffset, 100);
});
