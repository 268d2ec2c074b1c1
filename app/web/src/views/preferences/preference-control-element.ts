// What the three preference cards share: the record they show, the value
// chosen on the page and not yet confirmed, sending it and waiting for it to
// come back in the record every page keeps.
import { LitElement, css, html, type PropertyValues, type TemplateResult } from 'lit';
import { setPreference, type PreferenceKey, type Preferences } from '../../bridge/commands.js';
import { renderAppError } from '../../errors/app-error.js';
import { preferencesContext } from '../../framework/contexts.js';
import { consumeRequired } from '../../framework/required.js';
import { borderBox } from '../../ui/styles.js';
import { PreferenceSaveError } from './preference-save-error.js';
import { PreferenceSync } from './preference-sync.js';
import '../../errors/app-error.js';
import '../../framework/app-loading-state.js';
import '../../ui/ui-card.js';

export abstract class PreferenceControlElement<K extends PreferenceKey> extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      hgroup {
        margin: 0 0 var(--ui-size-3);
      }
      h2 {
        margin: 0;
        color: var(--ui-color-heading);
        font-size: var(--ui-font-size);
        font-weight: var(--ui-font-weight-bold);
      }
      p {
        margin: var(--ui-size-1) 0 0;
        color: var(--ui-color-muted);
        font-size: var(--ui-font-size-small);
        line-height: 1.4;
      }
      app-error {
        margin-top: var(--ui-size-3);
      }
    `,
  ];

  @consumeRequired(preferencesContext)
  readonly preferences!: Preferences;

  abstract identifier: K;

  private syncState: PreferenceSync<K> | undefined;

  protected get sync(): PreferenceSync<K> {
    if (this.syncState?.identifier !== this.identifier) {
      this.syncState = new PreferenceSync(this.identifier, setPreference, () => this.requestUpdate());
    }
    return this.syncState;
  }

  get value(): Preferences[K] {
    return this.sync.valueIn(this.preferences);
  }

  set value(value: Preferences[K]) {
    this.sync.write(this.preferences, value);
  }

  get hasChanged(): boolean {
    return this.sync.hasChanged;
  }

  get isLoading(): boolean {
    return this.sync.isLoading;
  }

  /** Sends the value and settles once a record shows it (or the change was refused). */
  syncValue(): Promise<void> {
    return this.sync.sync(this.preferences);
  }

  protected override willUpdate(changed: PropertyValues<this>): void {
    super.willUpdate(changed);
    this.sync.finalize(this.preferences);
  }

  protected abstract renderControl(): TemplateResult;

  protected override render() {
    const error = this.sync.error;
    return html`<app-loading-state on="card" .enabled=${this.isLoading}>
      <ui-card>
        <hgroup>
          <h2><slot name="name"></slot></h2>
          <p><slot name="description"></slot></p>
        </hgroup>
        <div class="control">${this.renderControl()}</div>
        ${error === undefined ? '' : renderAppError(new PreferenceSaveError(error))}
      </ui-card>
    </app-loading-state>`;
  }
}
