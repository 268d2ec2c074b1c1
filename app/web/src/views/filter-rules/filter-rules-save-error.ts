// A save of the filter rules that failed, as the page shows it.
import { msg } from '@lit/localize';
import { UnexpectedError, type LocalizedError, type TextFormat } from '../../errors/page-error.js';

export class FilterRulesSaveError extends UnexpectedError {
  override localize(_format: TextFormat = 'markdown'): LocalizedError {
    const localized: LocalizedError = {
      message: msg('Your filter rules could not be saved.'),
      resolution: msg('They stay in this window and are saved again with your next change or when you close it.'),
    };
    return this.message ? { ...localized, details: this.message } : localized;
  }
}
