// What the three data-source forms share: the configuration being edited and
// the one it started from, touched and loading states reported to the
// sidebar, and saving through the sidebar's bootstrap handler.

import { consume } from '@lit/context';
import { LitElement, type PropertyValues } from 'lit';
import { property, state } from 'lit/decorators.js';
import type { BootstrappedDataSource, DataSource, Preferences } from '../../../bridge/commands.js';
import { toPageError, type PageError } from '../../../errors/page-error.js';
import { preferencesContext } from '../../../framework/contexts.js';
import { required } from '../../../framework/required.js';
import { emit } from '../../../ui/styles.js';
import type { BootstrapHandler } from '../source-list.js';
import { bootstrapAll, deepEqual } from './form-model.js';

export interface BootstrapDetail {
  sources: BootstrappedDataSource[];
}
export interface TouchDetail {
  isTouched: boolean;
}
export interface ValidateDetail {
  isValid: boolean;
}
export interface LoadingDetail {
  isLoading: boolean;
}

export interface FormState<C> {
  /** The id of the source being edited; absent for a new source. */
  existingSourceId?: number;
  config: C;
}

export abstract class DataSourceFormElement<C> extends LitElement {
  /** The source being edited, or none for a new one. */
  @property({ attribute: false }) source?: BootstrappedDataSource;
  @required @property({ attribute: false }) bootstrapHandler!: BootstrapHandler;

  @consume({ context: preferencesContext, subscribe: true })
  @property({ attribute: false })
  preferences?: Preferences;

  @state() protected formState!: FormState<C>;
  protected initialConfig!: C;
  /** The failure of the last save. */
  @state() protected error?: PageError;
  @state() protected isLoading = false;
  @state() protected isTouched = false;

  /** The kind's configuration for a source, or for a new one. Always a fresh copy. */
  protected abstract configOf(source?: DataSource): C;
  protected abstract isValidConfig(config: C): boolean;
  /** The data sources a save submits, in order. */
  protected abstract dataSourcesOf(config: C): DataSource[];

  get isValid(): boolean {
    return this.isValidConfig(this.formState.config);
  }

  protected get advancedMode(): boolean {
    return this.preferences?.advancedMode ?? false;
  }

  protected get isEditing(): boolean {
    return this.formState.existingSourceId !== undefined;
  }

  protected override willUpdate(changed: PropertyValues<this>): void {
    if (changed.has('source') || !this.formState) this.resetForm();
  }

  /** Another source (or none): the form starts over from it. */
  protected resetForm(): void {
    const data = this.source?.data_source;
    this.formState = { existingSourceId: this.source?.source_id, config: this.configOf(data) };
    this.initialConfig = this.configOf(data);
    this.error = undefined;
    this.isTouched = false;
  }

  /** Merges changed fields; the form is touched exactly while it differs from where it started. */
  protected updateConfig(changes: Partial<C>): void {
    const config = { ...this.formState.config, ...changes };
    this.formState = { ...this.formState, config };
    this.setTouched(!deepEqual(config, this.initialConfig));
    emit<ValidateDetail>(this, 'validate', { isValid: this.isValidConfig(config) });
  }

  protected setTouched(isTouched: boolean): void {
    if (this.isTouched === isTouched) return;
    this.isTouched = isTouched;
    emit<TouchDetail>(this, 'touch', { isTouched });
  }

  protected setLoading(isLoading: boolean): void {
    if (this.isLoading === isLoading) return;
    this.isLoading = isLoading;
    emit<LoadingDetail>(this, 'loading', { isLoading });
  }

  /** Checks and numbers the form's sources and hands them to the data-source view. */
  async submit(): Promise<void> {
    this.setTouched(true);
    if (this.isLoading || !this.isValid) return;
    const { existingSourceId, config } = this.formState;
    this.setLoading(true);
    this.error = undefined;
    try {
      const sources = await bootstrapAll(this.dataSourcesOf(config), existingSourceId, this.bootstrapHandler);
      this.setTouched(false);
      emit<BootstrapDetail>(this, 'bootstrap', { sources });
    } catch (error) {
      this.error = toPageError(undefined, error);
      // What was entered is still unsaved: leaving the form still asks first.
      this.setTouched(!deepEqual(config, this.initialConfig));
    } finally {
      this.setLoading(false);
    }
  }

  /** The kit's form reports Enter in a field as a submit. */
  protected onFormSubmit(event: Event): void {
    event.stopPropagation();
    void this.submit();
  }
}
