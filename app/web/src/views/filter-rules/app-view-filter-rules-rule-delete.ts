import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { required } from '../../framework/required.js';
import { borderBox, emit } from '../../ui/styles.js';
import type { PredicateRef, RuleRef } from './filter-rules-tree.js';
import '../../app/app-tooltip.js';
import '../../ui/ui-icon.js';

export interface DeleteDetail {
  elementRef: RuleRef | PredicateRef;
}

@localized()
@customElement('app-view-filter-rules-rule-delete')
export class AppViewFilterRulesRuleDelete extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: inline-flex;
        margin-left: auto;
      }
      button {
        display: inline-flex;
        padding: var(--ui-size-1);
        border: none;
        border-radius: var(--ui-border-radius);
        background: none;
        color: inherit;
        cursor: pointer;
      }
      button:hover,
      button:focus-visible {
        background: var(--filter-rules-block-border);
      }
    `,
  ];

  @required @property({ attribute: false }) elementRef!: RuleRef | PredicateRef;

  protected override render() {
    const tooltip = msg('Click to delete the block with all its children.');
    return html`<app-tooltip .content=${tooltip}>
      <button type="button" aria-label=${tooltip} @click=${this.onClick}><ui-icon name="trash"></ui-icon></button>
    </app-tooltip>`;
  }

  private onClick(event: Event) {
    event.stopPropagation();
    emit<DeleteDetail>(this, 'delete', { elementRef: this.elementRef });
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-rule-delete': AppViewFilterRulesRuleDelete;
  }
}
