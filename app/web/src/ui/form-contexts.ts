import { createContext } from '@lit/context';

/** Provided by `ui-form`; controls inside it are disabled with it. */
export const formDisabledContext = createContext<boolean>('form-disabled');
/** Provided by `ui-form-control`; controls inside it draw the invalid style. */
export const formControlInvalidContext = createContext<boolean>('form-control-invalid');

/** Asks the enclosing `ui-form` to submit (controls in shadow trees cannot reach its native form). */
export const FORM_SUBMIT_REQUEST_EVENT = 'ui-form-submit-request';
