import { ContextProvider } from '@lit/context';
import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { repeat } from 'lit/directives/repeat.js';
import { confirm } from '../../bridge/shell.js';
import { DebounceController } from '../../framework/timers.js';
import { borderBox, emit } from '../../ui/styles.js';
import type { DeleteDetail } from './app-view-filter-rules-rule-delete.js';
import type { AddDetail } from './app-view-filter-rules-rule-predicate-add.js';
import type { AdoptDetail } from './app-view-filter-rules-rule-predicate-dropzone.js';
import type { RuleUpdateDetail } from './app-view-filter-rules-rule.js';
import type { FilterRulesUpdate } from './filter-rules-autosave.js';
import { filterRulesDragContext, filterRulesLimitsContext, type FilterRulesDragSession } from './filter-rules-contexts.js';
import {
  FilterRulesTree,
  addChoice,
  canAdopt,
  isNoOpAdoption,
  isPristineBlock,
  isPristineRule,
  isRuleEntry,
  type AttachMode,
  type FilterRuleLimits,
  type OperatorCondition,
  type ParentRef,
  type PredicateRef,
  type RuleJson,
  type RuleRef,
} from './filter-rules-tree.js';
import type { UpdateDetail } from './app-view-filter-rules-rule-predicate-type-operator.js';
import '../../ui/ui-empty-state.js';
import './app-view-filter-rules-rule.js';

/** Until the limits arrive nothing can be added. */
const NO_LIMITS: FilterRuleLimits = { maxRules: 0, maxDepth: 0, maxChildren: 0 };

/** Changes are announced this long after the last one, so a burst of edits is saved once. */
export const UPDATE_DELAY_MS = 500;

/**
 * Owns the editor model: lists the rules (newest at the top), stores every
 * edit the rule and block elements report, and announces "update" with the
 * complete rules half a second after the last change.
 */
@localized()
@customElement('app-view-filter-rules-tree')
export class AppViewFilterRulesTree extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .rules {
        display: flex;
        flex-direction: column-reverse;
        gap: var(--ui-size-4);
        padding-bottom: var(--ui-size-4);
      }
    `,
  ];

  readonly model = new FilterRulesTree();
  private imported = false;
  private edited = false;

  private readonly limitsProvider = new ContextProvider(this, { context: filterRulesLimitsContext, initialValue: NO_LIMITS });
  private readonly session: FilterRulesDragSession = {
    dragged: undefined,
    canDrop: (parent, mode) =>
      this.session.dragged !== undefined && this.acceptsDrop(parent, this.session.dragged, mode),
  };
  // Provided for the blocks only; its value never changes.
  protected readonly dragProvider = new ContextProvider(this, { context: filterRulesDragContext, initialValue: this.session });

  private readonly updateDebounce = new DebounceController(this, {
    delayMs: UPDATE_DELAY_MS,
    run: () => emit<FilterRulesUpdate>(this, 'update', { ...this.state, edited: this.edited }),
  });

  private currentLimits: FilterRuleLimits = NO_LIMITS;

  /** The limits every block keeps to. */
  @property({ attribute: false })
  get limits(): FilterRuleLimits {
    return this.currentLimits;
  }
  set limits(limits: FilterRuleLimits) {
    this.currentLimits = limits;
    this.limitsProvider.setValue(limits);
  }

  /** The rules to start with; only the first value set is taken. */
  @property({ attribute: false })
  set initialRules(rules: RuleJson[] | undefined) {
    if (this.imported || rules === undefined) return;
    this.imported = true;
    for (const rule of rules) this.model.importRule(rule);
    this.changed();
  }
  get initialRules(): undefined {
    return undefined;
  }

  get state(): Omit<FilterRulesUpdate, 'edited'> {
    return { validRules: this.model.rule.valid(), rulesCount: this.model.rule.count() };
  }

  constructor() {
    super();
    this.addEventListener('add', (event) => this.onAdd(event as CustomEvent<AddDetail>));
    this.addEventListener('delete', (event) => void this.onDelete(event as CustomEvent<DeleteDetail>));
    this.addEventListener('update', (event) => this.onUpdate(event as CustomEvent));
    this.addEventListener('adopt', (event) => void this.onAdopt(event as CustomEvent<AdoptDetail>));
  }

  /** Adds a rule unless the tree holds the most it may; answers whether it did. */
  createRule(): boolean {
    if (this.model.rule.count() >= this.currentLimits.maxRules) return false;
    this.model.rule.create();
    this.edit();
    this.requestUpdate();
    return true;
  }

  /** Drops an announcement still waiting: the caller saves now. */
  cancelPendingUpdate(): void {
    this.updateDebounce.cancel();
  }

  private changed() {
    this.updateDebounce.run();
  }

  private edit() {
    this.edited = true;
    this.changed();
  }

  private acceptsDrop(parent: ParentRef, block: PredicateRef, mode: AttachMode): boolean {
    return isNoOpAdoption(parent, block, mode) || canAdopt(this.model, parent, block, mode, this.currentLimits);
  }

  private onAdd(event: CustomEvent<AddDetail>) {
    event.stopPropagation();
    const { parentRef, predicateType } = event.detail;
    if (!parentRef.exists) return;
    const entry = parentRef.deref();
    const depth = isRuleEntry(entry) ? 0 : this.model.depthOf(parentRef as PredicateRef);
    const childCount = isRuleEntry(entry) ? (entry.child ? 1 : 0) : entry.children.length;
    const choice = addChoice(isRuleEntry(entry) ? 'rule' : entry.value.type, depth, childCount, this.currentLimits);
    if (choice === 'none' || (choice === 'atomic' && predicateType !== 'operator')) return;
    this.model.predicate.create(parentRef, predicateType, { mode: 'append' });
    this.edit();
  }

  private async ask(title: string, message: string): Promise<boolean> {
    try {
      return await confirm(message, { title, okLabel: msg('Ok'), cancelLabel: msg('Cancel') });
    } catch (error) {
      // Without an answer nothing is changed.
      console.error('The confirmation could not be shown:', error);
      return false;
    }
  }

  private async onDelete(event: CustomEvent<DeleteDetail>) {
    event.stopPropagation();
    const ref = event.detail.elementRef;
    if (!ref.exists) return;
    if (ref.registry === this.model.ruleRegistry) {
      const rule = ref as RuleRef;
      if (!isPristineRule(rule.deref())) {
        const ok = await this.ask(
          msg('Delete Rule'),
          msg('Are you sure you want to delete this rule? This action cannot be undone and will delete all blocks within the rule.'),
        );
        if (!ok || !rule.exists) return;
      }
      this.model.rule.delete(rule);
      this.requestUpdate();
    } else {
      const block = ref as PredicateRef;
      if (!isPristineBlock(block.deref())) {
        const ok = await this.ask(
          msg('Delete Block'),
          msg('Are you sure you want to delete this block? This action cannot be undone and will delete all blocks within the block.'),
        );
        if (!ok || !block.exists) return;
      }
      this.model.predicate.delete(block);
    }
    this.edit();
  }

  private onUpdate(event: CustomEvent) {
    // The tree's own announcement passes on to the view.
    if (event.composedPath()[0] === this) return;
    event.stopPropagation();
    const detail = event.detail as RuleUpdateDetail | UpdateDetail<{ condition: OperatorCondition }>;
    if (!detail.elementRef.exists) return;
    if (detail.elementRef.registry === this.model.ruleRegistry) {
      this.model.rule.update(detail.elementRef as RuleRef, (detail as RuleUpdateDetail).value);
    } else {
      this.model.predicate.update(detail.elementRef as PredicateRef, (detail as UpdateDetail<{ condition: OperatorCondition }>).value);
    }
    this.edit();
  }

  private async onAdopt(event: CustomEvent<AdoptDetail>) {
    event.stopPropagation();
    const { fosterParentRef: parent, orphanPredicateId, mode } = event.detail;
    const block = this.model.predicate.getRef(orphanPredicateId);
    if (!block.exists || !parent.exists) return;
    if (isNoOpAdoption(parent, block, mode)) return;
    if (!canAdopt(this.model, parent, block, mode, this.currentLimits)) return;
    if (mode.mode === 'overwrite') {
      const entry = parent.deref();
      const holds = isRuleEntry(entry) ? entry.child !== null : entry.children.length > 0;
      if (holds) {
        const ok = await this.ask(
          msg('Overwrite Block'),
          msg('Moving this block here will overwrite existing blocks. Are you sure you want to proceed?'),
        );
        // The tree may have changed while the question was open.
        if (!ok || !canAdopt(this.model, parent, block, mode, this.currentLimits)) return;
      }
    }
    this.model.predicate.adopt(parent, block, mode);
    this.edit();
  }

  protected override render() {
    const rules = this.model.rule.nodeRefs();
    if (rules.length === 0) {
      return html`<ui-empty-state>${msg('No filter rules have been created yet.')}</ui-empty-state>`;
    }
    return html`<div class="rules">
      ${repeat(
        rules,
        (rule) => rule.cacheKey,
        (rule) => html`<app-view-filter-rules-rule .elementRef=${rule}></app-view-filter-rules-rule>`,
      )}
    </div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-tree': AppViewFilterRulesTree;
  }
}
