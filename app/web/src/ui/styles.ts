// Styles several kit elements share. Elements read tokens, never literal
// colours or sizes.
import { css } from 'lit';

/** Border-box sizing inside every shadow tree. */
export const borderBox = css`
  *,
  *::before,
  *::after {
    box-sizing: border-box;
  }
`;

/** The look of a kit button, by variant (set as the custom properties below). */
export const buttonLook = css`
  .button {
    --button-background: var(--ui-color-primary);
    --button-background-active: var(--ui-color-primary-active);
    --button-color: var(--ui-color-primary-inverse);
    display: inline-flex;
    align-items: center;
    justify-content: center;
    gap: var(--ui-size-2);
    padding: var(--ui-control-padding);
    border: none;
    border-radius: var(--ui-border-radius);
    box-shadow: var(--ui-elevation-1);
    background: var(--button-background);
    color: var(--button-color);
    font: inherit;
    font-weight: var(--ui-font-weight-medium);
    cursor: pointer;
    transition: background-color var(--ui-transition);
  }
  .button:hover,
  .button:focus-visible {
    background: var(--button-background-active);
  }
  .button:focus-visible {
    outline: var(--ui-border-width) solid var(--ui-color-primary-active);
    outline-offset: var(--ui-border-width);
  }
  .button.secondary {
    --button-background: var(--ui-color-secondary);
    --button-background-active: var(--ui-color-secondary-active);
    --button-color: var(--ui-color-secondary-inverse);
  }
  .button.danger {
    --button-background: var(--ui-color-danger);
    --button-background-active: var(--ui-color-danger-active);
    --button-color: var(--ui-color-danger-inverse);
  }
  .button:disabled {
    opacity: var(--ui-opacity-disabled);
    cursor: default;
  }
  .button:disabled:hover {
    background: var(--button-background);
  }
`;

/** An event that leaves the element's shadow tree and bubbles up the page. */
export function emit<T>(target: EventTarget, type: string, detail: T, cancelable = false): boolean {
  return target.dispatchEvent(new CustomEvent<T>(type, { detail, bubbles: true, composed: true, cancelable }));
}
