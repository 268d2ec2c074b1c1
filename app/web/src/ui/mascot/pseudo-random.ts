/**
 * A fixed "random" number in [0, 1) for item i and a seed, so the animations
 * vary from item to item yet look the same on every run.
 */
export function pseudoRandom(i: number, seed: number): number {
  const x = Math.sin(i * seed) * 10000;
  return x - Math.floor(x);
}
