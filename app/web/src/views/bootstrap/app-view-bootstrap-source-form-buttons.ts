import { localized, msg } from '@lit/localize';
import { LitElement, css, html, nothing } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { confirm } from '../../bridge/shell.js';
import { borderBox, emit } from '../../ui/styles.js';
import '../../ui/ui-button.js';
import '../../ui/ui-icon.js';

export interface DeleteDetail {
  existingSourceId: number;
}

/** "Save", and "Delete" for a configured source (after asking). */
@localized()
@customElement('app-view-bootstrap-source-form-buttons')
export class AppViewBootstrapSourceFormButtons extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        gap: var(--ui-size-2);
      }
      #save {
        flex: 1 1 auto;
      }
    `,
  ];

  @property({ type: Number }) existingSourceId?: number;
  @property({ type: Boolean }) disabled = false;

  protected override render() {
    return html`<ui-button id="save" type="submit" ?disabled=${this.disabled} @click=${this.onSave}>${msg('Save')}</ui-button>
      ${this.existingSourceId === undefined
        ? nothing
        : html`<ui-button id="delete" variant="danger" ?disabled=${this.disabled} @click=${this.onDelete}>
            <ui-icon name="trash"></ui-icon>${msg('Delete')}
          </ui-button>`}`;
  }

  private onSave(event: Event) {
    event.stopPropagation();
    emit(this, 'submit', null);
  }

  private async onDelete(event: Event) {
    event.stopPropagation();
    const id = this.existingSourceId;
    if (id === undefined) return;
    let confirmed = false;
    try {
      confirmed = await confirm(
        msg('Are you sure you want to delete this data source? If you change your mind, you will have to configure it again.'),
        { title: msg('Delete Data Source'), kind: 'error', okLabel: msg('Ok'), cancelLabel: msg('Cancel') },
      );
    } catch (error) {
      // Without an answer nothing is deleted.
      console.error('The delete confirmation could not be shown:', error);
    }
    if (confirmed) emit<DeleteDetail>(this, 'delete', { existingSourceId: id });
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-source-form-buttons': AppViewBootstrapSourceFormButtons;
  }
}
