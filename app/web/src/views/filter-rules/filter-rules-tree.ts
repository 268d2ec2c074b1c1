// The filter-rules editor's model: two flat registries, one of rules and one
// of predicate blocks, whose entries point to each other by references; the
// managers that create, change, link, move and delete them; the completeness
// test; the export to the rule JSON and the import from it.

import { deepEquals } from '@lit/task/deep-equals.js';
import { Registry, type RegistryRef } from './registry.js';
import type { Operand } from './operand.js';

export type ActionType = 'ignore' | 'keep';

/** A priority that is no number (an emptied input) is null. */
export interface RuleAction {
  type: ActionType;
  priority: number | null;
}

export interface RuleValue {
  action: RuleAction;
}

export interface RuleEntry {
  value: RuleValue;
  child: RegistryRef<PredicateEntry> | null;
}

export type FilterDataSource = 'browser_history' | 'email_inbox' | 'password_manager';

export interface FilterField {
  data_source: FilterDataSource;
  field: string;
}

export type Comparison = 'equals' | 'greater_than' | 'less_than' | 'starts_with' | 'ends_with' | 'contains';

export interface OperatorCondition {
  field: FilterField | null;
  operator: { type: Comparison | null; options: Operand };
}

export type CompositeKind = 'and' | 'or';
export type PredicateKind = CompositeKind | 'not' | 'operator';

export type PredicateValue =
  | { type: CompositeKind; condition: [] }
  | { type: 'not'; condition: null }
  | { type: 'operator'; condition: OperatorCondition };

export type PredicateRef = RegistryRef<PredicateEntry>;
export type RuleRef = RegistryRef<RuleEntry>;
export type ParentRef = RuleRef | PredicateRef;

export interface PredicateEntry {
  parent: ParentRef;
  value: PredicateValue;
  children: PredicateRef[];
}

export type AttachMode = { mode: 'overwrite' } | { mode: 'append' } | { mode: 'insertBefore'; childRef: PredicateRef };

/** A predicate in the rule JSON. */
export type PredicateJson =
  | { type: CompositeKind; condition: PredicateJson[] }
  | { type: 'not'; condition: PredicateJson | null }
  | { type: 'operator'; condition: OperatorCondition };

/** A rule in the JSON the rule file and the commands use; "action" is written first. */
export interface RuleJson {
  action: RuleAction;
  predicate: PredicateJson | null;
}

export interface FilterRuleLimits {
  maxRules: number;
  maxDepth: number;
  maxChildren: number;
}

export const NEW_ACTION: Readonly<RuleAction> = { type: 'ignore', priority: 0 };

/** The value a new block of each kind starts with. */
export function newPredicateValue(kind: PredicateKind): PredicateValue {
  switch (kind) {
    case 'and':
    case 'or':
      return { type: kind, condition: [] };
    case 'not':
      return { type: 'not', condition: null };
    case 'operator':
      return { type: 'operator', condition: { field: null, operator: { type: null, options: { type: 'string', value: null } } } };
  }
}

export function isComposite(kind: PredicateKind): kind is CompositeKind {
  return kind === 'and' || kind === 'or';
}

export function isRuleEntry(entry: RuleEntry | PredicateEntry): entry is RuleEntry {
  return 'child' in entry;
}

/** A priority the rule reader accepts: a whole number from 0 to 255. */
export function isValidPriority(priority: unknown): priority is number {
  return typeof priority === 'number' && Number.isInteger(priority) && priority >= 0 && priority <= 255;
}

/** The rule's own test, without its blocks: it has a predicate and a valid priority. */
export function isRuleSelfComplete(rule: RuleEntry): boolean {
  return rule.child !== null && isValidPriority(rule.value.action.priority);
}

/** A block's own test, without its children's. */
export function isBlockSelfComplete(block: PredicateEntry): boolean {
  const { value, children } = block;
  switch (value.type) {
    case 'and':
    case 'or':
      return children.length >= 1;
    case 'not':
      return children.length === 1;
    case 'operator': {
      // A condition without field or comparison would be refused by the rule
      // reader; the page always sends both, so this holds only for damaged input.
      const { field, operator } = value.condition;
      return (
        children.length === 0 &&
        field !== null &&
        operator.type !== null &&
        operator.options.type !== null &&
        operator.options.value !== null &&
        operator.options.value !== undefined
      );
    }
  }
}

/** Whether a block's value still is the one of a new block of its kind (an operator never edited). */
export function isPristineBlock(block: PredicateEntry): boolean {
  return block.children.length === 0 && deepEquals(block.value, newPredicateValue(block.value.type));
}

export function isPristineRule(rule: RuleEntry): boolean {
  return rule.child === null && rule.value.action.type === NEW_ACTION.type && rule.value.action.priority === NEW_ACTION.priority;
}

class RelationshipManager {
  constructor(private readonly tree: FilterRulesTree) {}

  attachToParent(parent: ParentRef, child: PredicateRef, mode: AttachMode): void {
    const entry = parent.deref();
    if (isRuleEntry(entry)) this.attachToRule(parent as RuleRef, entry, child);
    else if ('children' in entry) this.attachToBlock(parent as PredicateRef, entry, child, mode);
    else throw new Error('Invalid parent reference type.');
    this.tree.predicateRegistry.update(child.id, { parent });
  }

  detachFromParent(child: PredicateRef): void {
    const parent = child.deref().parent;
    const entry = parent.deref();
    if (isRuleEntry(entry)) {
      if (entry.child?.id !== child.id) {
        throw new Error(`The block ${child.id} is not the predicate of the rule ${parent.id}.`);
      }
      this.tree.ruleRegistry.update(parent.id, { child: null });
    } else if ('children' in entry) {
      this.tree.predicateRegistry.update(parent.id, {
        children: entry.children.filter((ref) => ref.id !== child.id),
      });
    } else {
      throw new Error('Invalid parent reference type.');
    }
  }

  private attachToRule(parent: RuleRef, rule: RuleEntry, child: PredicateRef): void {
    if (rule.child && rule.child.id !== child.id) this.tree.removeBlocks(rule.child);
    this.tree.ruleRegistry.update(parent.id, { child });
  }

  private attachToBlock(parent: PredicateRef, block: PredicateEntry, child: PredicateRef, mode: AttachMode): void {
    if (block.value.type === 'operator') throw new Error('Atomic predicates cannot have children.');
    const others = block.children.filter((ref) => ref.id !== child.id);
    let children: PredicateRef[];
    switch (mode.mode) {
      case 'overwrite':
        for (const ref of others) this.tree.removeBlocks(ref);
        children = [child];
        break;
      case 'append':
        children = [...others, child];
        break;
      case 'insertBefore': {
        const index = others.findIndex((ref) => ref.id === mode.childRef.id);
        if (index < 0) throw new Error(`The block ${mode.childRef.id} is not a child of ${parent.id}.`);
        children = [...others.slice(0, index), child, ...others.slice(index)];
        break;
      }
    }
    this.tree.predicateRegistry.update(parent.id, { children });
  }
}

class PredicateManager {
  constructor(private readonly tree: FilterRulesTree) {}

  create(parent: ParentRef, kind: PredicateKind, mode: AttachMode): PredicateRef {
    const ref = this.tree.predicateRegistry.add({ parent, value: newPredicateValue(kind), children: [] });
    this.tree.relationshipManager.attachToParent(parent, ref, mode);
    return ref;
  }

  /** Deletes the block and every block below it; its parent loses it. */
  delete(ref: PredicateRef): void {
    this.tree.relationshipManager.detachFromParent(ref);
    this.tree.removeBlocks(ref);
  }

  /** Merges fields into the block's value; its kind never changes. */
  update(ref: PredicateRef, fields: Partial<PredicateValue>): void {
    const entry = ref.deref();
    if ('condition' in fields && entry.value.type !== 'operator') {
      throw new Error('Cannot set condition on non-atomic predicate.');
    }
    const value = { ...entry.value, ...fields, type: entry.value.type } as PredicateValue;
    this.tree.predicateRegistry.update(ref.id, { value });
  }

  /** Moves the block from its parent to a new one. */
  adopt(parent: ParentRef, ref: PredicateRef, mode: AttachMode): void {
    // Checked before the block leaves its place, so a refused move loses nothing.
    const entry = parent.deref();
    if (mode.mode === 'insertBefore' && !isRuleEntry(entry)) {
      if (mode.childRef.id === ref.id || !entry.children.some((child) => child.id === mode.childRef.id)) {
        throw new Error(`The block ${mode.childRef.id} is not a child of ${parent.id}.`);
      }
    }
    this.tree.relationshipManager.detachFromParent(ref);
    this.tree.relationshipManager.attachToParent(parent, ref, mode);
  }

  getRef(id: string): PredicateRef {
    return this.tree.predicateRegistry.getRef(id);
  }
}

class RuleManager {
  constructor(private readonly tree: FilterRulesTree) {}

  create(): RuleRef {
    return this.tree.ruleRegistry.add({ value: { action: { ...NEW_ACTION } }, child: null });
  }

  /** Deletes the rule with its predicate and all the predicate's blocks. */
  delete(ref: RuleRef): void {
    const rule = this.tree.ruleRegistry.get(ref.id);
    if (rule?.child) this.tree.removeBlocks(rule.child);
    this.tree.ruleRegistry.delete(ref.id);
  }

  update(ref: RuleRef, fields: Partial<RuleValue>): void {
    const entry = ref.deref();
    this.tree.ruleRegistry.update(ref.id, { value: { ...entry.value, ...fields } });
  }

  nodeRefs(): RuleRef[] {
    return this.tree.ruleRegistry.snapshot();
  }

  count(): number {
    return this.tree.ruleRegistry.size;
  }

  /** Every rule in creation order, in the rule JSON; a missing predicate is null. */
  withPredicates(): RuleJson[] {
    return this.nodeRefs().map((ref) => this.tree.exportRule(ref));
  }

  /** The complete rules in creation order, in the rule JSON: what is saved. */
  valid(): RuleJson[] {
    return this.nodeRefs()
      .filter((ref) => this.tree.isRuleComplete(ref))
      .map((ref) => this.tree.exportRule(ref));
  }
}

export class FilterRulesTree {
  readonly ruleRegistry = new Registry<RuleEntry>();
  readonly predicateRegistry = new Registry<PredicateEntry>();
  readonly relationshipManager = new RelationshipManager(this);
  readonly predicate = new PredicateManager(this);
  readonly rule = new RuleManager(this);

  /** Removes a block and every block below it from the registry; its parent is left as it is. */
  removeBlocks(ref: PredicateRef): void {
    const stack = [ref];
    while (stack.length > 0) {
      const next = stack.pop()!;
      const entry = this.predicateRegistry.get(next.id);
      if (!entry) continue;
      stack.push(...entry.children);
      this.predicateRegistry.delete(next.id);
    }
  }

  /** The blocks of a subtree, the block itself first. */
  blocksBelow(ref: PredicateRef): PredicateRef[] {
    const found: PredicateRef[] = [];
    const stack = [ref];
    while (stack.length > 0) {
      const next = stack.pop()!;
      const entry = this.predicateRegistry.get(next.id);
      if (!entry) continue;
      found.push(next);
      for (let i = entry.children.length - 1; i >= 0; i--) stack.push(entry.children[i]);
    }
    return found;
  }

  /** A rule's own predicate has depth 1, its children 2, and so on. */
  depthOf(ref: PredicateRef): number {
    let depth = 0;
    let parent: ParentRef = ref;
    for (;;) {
      const entry: RuleEntry | PredicateEntry = parent.deref();
      if (isRuleEntry(entry)) return depth;
      depth++;
      parent = entry.parent;
    }
  }

  /** The number of levels of a subtree: 1 for a block without children. */
  heightOf(ref: PredicateRef): number {
    let height = 0;
    const stack: Array<[PredicateRef, number]> = [[ref, 1]];
    while (stack.length > 0) {
      const [next, level] = stack.pop()!;
      const entry = this.predicateRegistry.get(next.id);
      if (!entry) continue;
      height = Math.max(height, level);
      for (const child of entry.children) stack.push([child, level + 1]);
    }
    return height;
  }

  isRuleComplete(ref: RuleRef): boolean {
    const rule = ref.deref();
    if (!isRuleSelfComplete(rule)) return false;
    return this.blocksBelow(rule.child!).every((block) => isBlockSelfComplete(block.deref()));
  }

  exportRule(ref: RuleRef): RuleJson {
    const rule = ref.deref();
    return {
      action: { ...rule.value.action },
      predicate: rule.child ? this.exportPredicate(rule.child) : null,
    };
  }

  exportPredicate(ref: PredicateRef): PredicateJson {
    const { value, children } = ref.deref();
    const base = { ...newPredicateValue(value.type), ...value };
    switch (base.type) {
      case 'and':
      case 'or':
        return { type: base.type, condition: children.map((child) => this.exportPredicate(child)) };
      case 'not':
        return { type: 'not', condition: children[0] ? this.exportPredicate(children[0]) : null };
      case 'operator':
        return { type: 'operator', condition: structuredCloneJson(base.condition) };
    }
  }

  /** Adds one rule read from the rule JSON, after the rules already there. */
  importRule(json: RuleJson): RuleRef {
    const ref = this.rule.create();
    this.rule.update(ref, { action: { type: json.action.type, priority: json.action.priority } });
    const stack: Array<[PredicateJson, ParentRef]> = json.predicate ? [[json.predicate, ref]] : [];
    while (stack.length > 0) {
      const [predicate, parent] = stack.pop()!;
      const block = this.predicate.create(parent, predicate.type, { mode: 'append' });
      switch (predicate.type) {
        case 'operator':
          this.predicate.update(block, { condition: structuredCloneJson(predicate.condition) });
          break;
        case 'and':
        case 'or':
          for (let i = predicate.condition.length - 1; i >= 0; i--) stack.push([predicate.condition[i], block]);
          break;
        case 'not':
          if (predicate.condition) stack.push([predicate.condition, block]);
          break;
      }
    }
    return ref;
  }
}

function structuredCloneJson<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

// --- Limits -----------------------------------------------------------------

export type AddChoice = 'none' | 'atomic' | 'all';

/**
 * What an add control under a parent at `depth` (0 for a rule) with
 * `childCount` children may offer: nothing, only an operator, or every kind.
 */
export function addChoice(
  parentKind: 'rule' | PredicateKind,
  depth: number,
  childCount: number,
  limits: FilterRuleLimits,
): AddChoice {
  switch (parentKind) {
    case 'operator':
      return 'none';
    case 'rule':
    case 'not':
      if (childCount > 0) return 'none';
      break;
    case 'and':
    case 'or':
      if (childCount >= limits.maxChildren) return 'none';
      break;
  }
  if (depth >= limits.maxDepth) return 'none';
  return depth + 1 < limits.maxDepth ? 'all' : 'atomic';
}

function parentKindOf(entry: RuleEntry | PredicateEntry): 'rule' | PredicateKind {
  return isRuleEntry(entry) ? 'rule' : entry.value.type;
}

/**
 * Whether moving a block there changes nothing: onto the place it holds
 * (its own parent, replacing itself), or before itself.
 */
export function isNoOpAdoption(parent: ParentRef, block: PredicateRef, mode: AttachMode): boolean {
  const current = block.deref().parent;
  if (mode.mode === 'insertBefore' && mode.childRef.id === block.id) return true;
  return current.id === parent.id && current.registry === parent.registry && mode.mode === 'overwrite';
}

/**
 * Whether a block may move there: the new parent takes children, is neither
 * the block nor below it, and the move stays within the depth and width
 * limits.
 */
export function canAdopt(
  tree: FilterRulesTree,
  parent: ParentRef,
  block: PredicateRef,
  mode: AttachMode,
  limits: FilterRuleLimits,
): boolean {
  if (!parent.exists || !block.exists) return false;
  const entry = parent.deref();
  const kind = parentKindOf(entry);
  if (kind === 'operator') return false;
  if (parent.registry === tree.predicateRegistry && tree.blocksBelow(block).some((ref) => ref.id === parent.id)) {
    return false;
  }
  const parentDepth = isRuleEntry(entry) ? 0 : tree.depthOf(parent as PredicateRef);
  if (parentDepth + tree.heightOf(block) > limits.maxDepth) return false;
  if ((kind === 'and' || kind === 'or') && mode.mode !== 'overwrite') {
    const current = block.deref().parent;
    const staying = current.id === parent.id && current.registry === parent.registry;
    if (!staying && (entry as PredicateEntry).children.length >= limits.maxChildren) return false;
  }
  return true;
}
