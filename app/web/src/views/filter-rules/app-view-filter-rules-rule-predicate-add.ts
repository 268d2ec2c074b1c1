import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { required } from '../../framework/required.js';
import { borderBox, emit } from '../../ui/styles.js';
import { controlLook } from './control-styles.js';
import { blockKindOptions } from './filter-rules-labels.js';
import type { ParentRef, PredicateKind } from './filter-rules-tree.js';
import type { SelectInputDetail } from './app-view-filter-rules-rule-select.js';
import './app-view-filter-rules-rule-select.js';

export interface AddDetail {
  parentRef: ParentRef;
  predicateType: PredicateKind;
}

/** Adds a block under a parent: a choice of every kind, or with `only-atomic` a button for an operator. */
@localized()
@customElement('app-view-filter-rules-rule-predicate-add')
export class AppViewFilterRulesRulePredicateAdd extends LitElement {
  static override styles = [
    borderBox,
    controlLook,
    css`
      :host {
        display: inline-block;
      }
      button.control {
        cursor: pointer;
      }
    `,
  ];

  @required @property({ attribute: false }) parentRef!: ParentRef;
  @property({ type: Boolean, attribute: 'only-atomic', reflect: true }) onlyAtomic = false;

  protected override render() {
    if (this.onlyAtomic) {
      return html`<button type="button" class="control" @click=${() => this.add('operator')}>${msg('Add operator')}</button>`;
    }
    return html`<app-view-filter-rules-rule-select
      .label=${msg('Add block')}
      .options=${blockKindOptions()}
      @input=${this.onChoose}
    ></app-view-filter-rules-rule-select>`;
  }

  private onChoose(event: CustomEvent<SelectInputDetail>) {
    event.stopPropagation();
    // The select goes back to "Add block".
    event.preventDefault();
    this.add(event.detail.value as PredicateKind);
  }

  private add(predicateType: PredicateKind) {
    emit<AddDetail>(this, 'add', { parentRef: this.parentRef, predicateType });
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-rule-predicate-add': AppViewFilterRulesRulePredicateAdd;
  }
}
