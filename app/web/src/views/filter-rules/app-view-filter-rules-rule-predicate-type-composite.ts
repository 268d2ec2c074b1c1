import { html, nothing } from 'lit';
import { customElement } from 'lit/decorators.js';
import { repeat } from 'lit/directives/repeat.js';
import { addChoice, type PredicateEntry, type PredicateKind } from './filter-rules-tree.js';
import { FilterRulesPredicateElement } from './predicate-element.js';
import { renderPredicate } from './render-predicate.js';
import './app-view-filter-rules-rule-predicate-add.js';

/** An "and" or "or" block: its children in order, and below them a control to add one. */
@customElement('app-view-filter-rules-rule-predicate-type-composite')
export class AppViewFilterRulesRulePredicateTypeComposite extends FilterRulesPredicateElement {
  protected readonly predicateTypes: readonly PredicateKind[] = ['or', 'and'];

  protected renderContent(entry: PredicateEntry) {
    const choice = addChoice(entry.value.type, this.depth, entry.children.length, this.limits);
    return html`<app-view-filter-rules-rule-predicate-dropzone .parentRef=${this.elementRef}>
      ${repeat(
        entry.children,
        (child) => child.cacheKey,
        (child) => renderPredicate(child, this.depth + 1),
      )}
      ${choice === 'none'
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
    'app-view-filter-rules-rule-predicate-type-composite': AppViewFilterRulesRulePredicateTypeComposite;
  }
}
