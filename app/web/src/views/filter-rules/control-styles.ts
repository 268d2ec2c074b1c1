// The one look of the editor's selects, buttons and inputs: inline, padded,
// rounded, borderless, in the colours of the block they stand in.
import { css } from 'lit';

export const controlLook = css`
  .control {
    display: inline-block;
    padding: var(--ui-size-2) var(--ui-size-3);
    border: none;
    border-radius: var(--ui-border-radius);
    background: var(--filter-rules-block-border, var(--ui-color-secondary-active));
    color: var(--filter-rules-block-text, var(--ui-color-primary-inverse));
    font-family: var(--ui-font-family-sans-serif);
    font-size: var(--ui-font-size);
    line-height: 1.2;
  }
  .control:focus-visible,
  .control:focus-within {
    outline: var(--ui-border-width) solid var(--filter-rules-block-text, var(--ui-color-primary-inverse));
    outline-offset: 1px;
  }
`;
