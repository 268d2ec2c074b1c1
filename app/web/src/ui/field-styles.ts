import { css } from 'lit';

/** The text field look shared by `ui-input` and `ui-input-search`. */
export const fieldLook = css`
  .field {
    width: 100%;
    padding: var(--ui-control-padding);
    border: var(--ui-border-width) solid var(--ui-color-border);
    border-radius: var(--ui-border-radius);
    background: var(--ui-color-surface-secondary);
    color: var(--ui-color-text);
    font: inherit;
    transition: border-color var(--ui-transition);
  }
  .field::placeholder {
    color: var(--ui-color-muted);
  }
  .field:focus {
    outline: none;
    border-color: var(--ui-color-primary);
  }
  .field.invalid {
    border-color: var(--ui-color-danger);
  }
  .field:disabled {
    opacity: var(--ui-opacity-disabled);
  }
`;
