/**
 * The height in pixels that a CSS length (for example "var(--ui-size-2)")
 * has on this page, measured on an invisible element.
 */
export function cssLengthToPixels(length: string): number {
  const probe = document.createElement('div');
  probe.style.cssText = `position:absolute;visibility:hidden;pointer-events:none;height:${length}`;
  document.body.appendChild(probe);
  const height = probe.getBoundingClientRect().height;
  probe.remove();
  return height;
}
