// Renders the element of a block by its kind.
import { html, nothing } from 'lit';
import type { PredicateRef } from './filter-rules-tree.js';

export function renderPredicate(ref: PredicateRef, depth: number) {
  const entry = ref.registry.get(ref.id);
  if (!entry) return nothing;
  switch (entry.value.type) {
    case 'and':
    case 'or':
      return html`<app-view-filter-rules-rule-predicate-type-composite
        .elementRef=${ref}
        .depth=${depth}
      ></app-view-filter-rules-rule-predicate-type-composite>`;
    case 'not':
      return html`<app-view-filter-rules-rule-predicate-type-unary
        .elementRef=${ref}
        .depth=${depth}
      ></app-view-filter-rules-rule-predicate-type-unary>`;
    case 'operator':
      return html`<app-view-filter-rules-rule-predicate-type-operator
        .elementRef=${ref}
        .depth=${depth}
      ></app-view-filter-rules-rule-predicate-type-operator>`;
  }
}
