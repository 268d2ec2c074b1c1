import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bind } from '../src/framework/bind.js';
import { contrastTextColor, parseHexColor } from '../src/framework/colors.js';

test('text on a colour is black when the colour is light, white otherwise', () => {
  const cases: Array<[[number, number, number], string]> = [
    [[255, 255, 255], 'var(--ui-color-black)'],
    [[0, 0, 0], 'var(--ui-color-white)'],
    [[255, 255, 0], 'var(--ui-color-black)'], // 226
    [[0, 0, 255], 'var(--ui-color-white)'], // 29
    [[186, 186, 186], 'var(--ui-color-white)'], // exactly 186 is not above it
    [[187, 187, 187], 'var(--ui-color-black)'],
  ];
  for (const [[r, g, b], color] of cases) assert.equal(contrastTextColor(r, g, b), color, `${r},${g},${b}`);
});

test('a normalised colour is read as its three components', () => {
  assert.deepEqual(parseHexColor('#1d2634'), { r: 0x1d, g: 0x26, b: 0x34 });
  assert.deepEqual(parseHexColor(' #FFFFFF '), { r: 255, g: 255, b: 255 });
  assert.equal(parseHexColor('#fff'), undefined);
  assert.equal(parseHexColor('rgb(1, 2, 3)'), undefined);
});

test('a bound method keeps its instance; binding anything but a method fails at once', () => {
  class Counter {
    count = 0;
    @bind
    increment() {
      this.count++;
      return this.count;
    }
  }
  const counter = new Counter();
  const { increment } = counter;
  assert.equal(increment(), 1);
  assert.equal(counter.increment, increment, 'bound once, on first access');
  assert.equal(new Counter().increment(), 1, 'every instance has its own');

  assert.throws(() => {
    class Broken {
      // @ts-expect-error a property is not a method
      @bind value = 1;
    }
    return Broken;
  }, TypeError);
});
