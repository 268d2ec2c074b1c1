// The values the filter-rules tree shares with every rule and block element.
import { createContext } from '@lit/context';
import type { AttachMode, FilterRuleLimits, ParentRef, PredicateRef } from './filter-rules-tree.js';

export const filterRulesLimitsContext = createContext<FilterRuleLimits>('filter-rules-limits-context');

/** The block being dragged, and whether a drop zone may take it. */
export interface FilterRulesDragSession {
  dragged: PredicateRef | undefined;
  canDrop(parent: ParentRef, mode: AttachMode): boolean;
}

export const filterRulesDragContext = createContext<FilterRulesDragSession>('filter-rules-drag-context');

/** The media type under which a dragged block's id travels. */
export const PREDICATE_ID_MEDIA_TYPE = 'application/x-vantory-predicate-id';
