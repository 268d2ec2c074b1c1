// A preference the application refused to save, as its card shows it.
import { msg } from '@lit/localize';
import { UnexpectedError, type LocalizedError, type TextFormat } from '../../errors/page-error.js';

export class PreferenceSaveError extends UnexpectedError {
  override localize(_format: TextFormat = 'markdown'): LocalizedError {
    const message = msg('Your change could not be saved.');
    return this.message ? { message, details: this.message } : { message };
  }
}
