import { html, nothing } from 'lit';
import { customElement } from 'lit/decorators.js';
import { keyed } from 'lit/directives/keyed.js';
import { addChoice, type PredicateEntry, type PredicateKind } from './filter-rules-tree.js';
import { FilterRulesPredicateElement } from './predicate-element.js';
import { renderPredicate } from './render-predicate.js';
import './app-view-filter-rules-rule-predicate-add.js';

/** A "not" block: its one child, or a control to add it. */
@customElement('app-view-filter-rules-rule-predicate-type-unary')
export class AppViewFilterRulesRulePredicateTypeUnary extends FilterRulesPredicateElement {
  protected readonly predicateTypes: readonly PredicateKind[] = ['not'];

  protected renderContent(entry: PredicateEntry) {
    const [child] = entry.children;
    const choice = addChoice('not', this.depth, entry.children.length, this.limits);
    return html`<app-view-filter-rules-rule-predicate-dropzone .parentRef=${this.elementRef}>
      ${child
        ? keyed(child.cacheKey, renderPredicate(child, this.depth + 1))
        : choice === 'none'
          ? nothing
          : html`<app-view-filter-rules-rule-predicate-add
              .parentRef=${this.elementRef}
              ?only-atomic=${choice === 'atomic'}
            ></app-view-filter-rules-rule-predicate-add>`}
    </app-view-filter-rules-rule-predicate-dropzone>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-rule-predicate-type-unary': AppViewFilterRulesRulePredicateTypeUnary;
  }
}
