import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FilterRulesAutosave } from '../src/views/filter-rules/filter-rules-autosave.js';
import {
  FilterRulesTree,
  addChoice,
  canAdopt,
  isNoOpAdoption,
  type OperatorCondition,
  type PredicateJson,
  type RuleJson,
} from '../src/views/filter-rules/filter-rules-tree.js';
import { inputTextOf, shownValueOf, storedOperandOf, type ValueType } from '../src/views/filter-rules/operand.js';
import { Registry, type RegistryUpdateDetail } from '../src/views/filter-rules/registry.js';
import { segmentMarker, sentencePieces } from '../src/views/filter-rules/sentence.js';

const LIMITS = { maxRules: 100, maxDepth: 5, maxChildren: 30 };

const urlContains = (text: string): PredicateJson => ({
  type: 'operator',
  condition: {
    field: { data_source: 'browser_history', field: 'url' },
    operator: { type: 'contains', options: { type: 'string', value: text } },
  },
});

const operatorCondition = (value: unknown): OperatorCondition => ({
  field: { data_source: 'email_inbox', field: 'from' },
  operator: { type: 'ends_with', options: { type: 'string', value } },
});

test('a new rule exports with "action" first and no predicate, and is not saved', () => {
  const tree = new FilterRulesTree();
  tree.rule.create();
  assert.equal(JSON.stringify(tree.rule.withPredicates()), '[{"action":{"type":"ignore","priority":0},"predicate":null}]');
  assert.deepEqual(tree.rule.valid(), []);
});

test('rules with an empty "and", a "not" without child, an unset operand or a bad priority are not saved', () => {
  const cases: Array<[string, (tree: FilterRulesTree) => void]> = [
    ['empty and', (tree) => tree.predicate.create(tree.rule.create(), 'and', { mode: 'append' })],
    ['not without child', (tree) => tree.predicate.create(tree.rule.create(), 'not', { mode: 'append' })],
    ['operator never edited', (tree) => tree.predicate.create(tree.rule.create(), 'operator', { mode: 'append' })],
    [
      'operand null',
      (tree) => {
        const block = tree.predicate.create(tree.rule.create(), 'operator', { mode: 'append' });
        tree.predicate.update(block, { condition: operatorCondition(null) });
      },
    ],
    ...[256, -1, null, 1.5].map((priority): [string, (tree: FilterRulesTree) => void] => [
      `priority ${priority}`,
      (tree) => {
        const rule = tree.importRule({ action: { type: 'keep', priority: 1 }, predicate: urlContains('a') });
        tree.rule.update(rule, { action: { type: 'keep', priority } });
      },
    ]),
  ];
  for (const [name, build] of cases) {
    const tree = new FilterRulesTree();
    build(tree);
    assert.equal(tree.rule.count(), 1, name);
    assert.deepEqual(tree.rule.valid(), [], name);
  }

  // One complete operator makes the empty "and" complete.
  const tree = new FilterRulesTree();
  const and = tree.predicate.create(tree.rule.create(), 'and', { mode: 'append' });
  const operator = tree.predicate.create(and, 'operator', { mode: 'append' });
  assert.deepEqual(tree.rule.valid(), []);
  tree.predicate.update(operator, { condition: operatorCondition('@example.com') });
  assert.deepEqual(tree.rule.valid(), [
    {
      action: { type: 'ignore', priority: 0 },
      predicate: { type: 'and', condition: [{ type: 'operator', condition: operatorCondition('@example.com') }] },
    },
  ]);
});

test('imported rules export unchanged and in file order, with "action" before "predicate"', () => {
  const rules: RuleJson[] = [
    {
      predicate: {
        type: 'or',
        condition: [
          urlContains('login'),
          { type: 'not', condition: { type: 'and', condition: [urlContains('a'), urlContains('b')] } },
          {
            type: 'operator',
            condition: {
              field: { data_source: 'password_manager', field: 'last_used' },
              operator: { type: 'less_than', options: { type: 'date_time', value: '2024-01-02T02:04:00.000Z' } },
            },
          },
        ],
      },
      action: { type: 'keep', priority: 10 },
    } as unknown as RuleJson,
    { action: { type: 'ignore', priority: 0 }, predicate: urlContains('x') },
    {
      action: { type: 'ignore', priority: 3 },
      predicate: {
        type: 'operator',
        condition: {
          field: { data_source: 'email_inbox', field: 'mailbox_name' },
          operator: { type: 'equals', options: { type: 'list', value: [{ type: 'string', value: 'Spam' }] } },
        },
      },
    },
  ];
  const tree = new FilterRulesTree();
  for (const rule of rules) tree.importRule(rule);
  assert.deepEqual(tree.rule.valid(), rules);
  assert.deepEqual(tree.rule.withPredicates(), rules);
  assert.ok(JSON.stringify(tree.rule.valid()[0]).startsWith('{"action":'));
  assert.equal(tree.predicateRegistry.size, 9);
});

test('deleting a block removes it with everything below and its parent loses it', () => {
  const tree = new FilterRulesTree();
  const rule = tree.importRule({
    action: { type: 'ignore', priority: 1 },
    predicate: { type: 'not', condition: { type: 'or', condition: [urlContains('a'), urlContains('b')] } },
  });
  const not = rule.deref().child!;
  const or = not.deref().children[0];
  tree.predicate.delete(or);
  assert.equal(tree.predicateRegistry.size, 1);
  assert.deepEqual(not.deref().children, []);
  assert.deepEqual(tree.rule.withPredicates()[0].predicate, { type: 'not', condition: null });

  tree.predicate.delete(not);
  assert.equal(rule.deref().child, null);
  assert.equal(tree.predicateRegistry.size, 0);

  // A rule goes with its whole predicate.
  const other = tree.importRule({ action: { type: 'ignore', priority: 1 }, predicate: { type: 'and', condition: [urlContains('a')] } });
  tree.rule.delete(other);
  assert.equal(tree.predicateRegistry.size, 0);
  assert.equal(tree.rule.count(), 1);
});

test('attaching replaces what stood there: a rule\'s predicate, or every child on overwrite', () => {
  const tree = new FilterRulesTree();
  const rule = tree.importRule({ action: { type: 'ignore', priority: 1 }, predicate: { type: 'and', condition: [urlContains('a'), urlContains('b')] } });
  const loose = tree.importRule({ action: { type: 'ignore', priority: 1 }, predicate: urlContains('moved') }).deref().child!;
  tree.predicate.adopt(rule, loose, { mode: 'append' });
  assert.deepEqual(tree.rule.withPredicates().map((r) => r.predicate), [urlContains('moved'), null]);
  assert.equal(tree.predicateRegistry.size, 1, 'the old "and" and both operators are gone');
  assert.equal(loose.deref().parent.id, rule.id);

  const not = tree.predicate.create(tree.rule.create(), 'not', { mode: 'append' });
  tree.predicate.create(not, 'operator', { mode: 'append' });
  tree.predicate.adopt(not, loose, { mode: 'overwrite' });
  assert.deepEqual(tree.rule.withPredicates().map((r) => r.predicate), [null, null, { type: 'not', condition: urlContains('moved') }]);
  assert.equal(tree.predicateRegistry.size, 2);
});

test('blocks move within and between parents, before a sibling or at the end', () => {
  const tree = new FilterRulesTree();
  const rule = tree.importRule({
    action: { type: 'ignore', priority: 1 },
    predicate: { type: 'or', condition: [urlContains('a'), urlContains('b'), urlContains('c')] },
  });
  const or = rule.deref().child!;
  const [a, b, c] = or.deref().children;
  const texts = () =>
    (tree.rule.withPredicates()[0].predicate as { condition: Array<{ condition: OperatorCondition }> }).condition.map(
      (child) => child.condition.operator.options.value,
    );
  tree.predicate.adopt(or, c, { mode: 'insertBefore', childRef: a });
  assert.deepEqual(texts(), ['c', 'a', 'b']);
  tree.predicate.adopt(or, c, { mode: 'append' });
  assert.deepEqual(texts(), ['a', 'b', 'c']);

  assert.throws(() => tree.predicate.adopt(or, a, { mode: 'insertBefore', childRef: a }), new RegExp(a.id));
  assert.deepEqual(texts(), ['a', 'b', 'c'], 'a refused move leaves the block where it was');

  const and = tree.predicate.create(or, 'and', { mode: 'append' });
  tree.predicate.adopt(and, b, { mode: 'append' });
  assert.deepEqual(b.deref().parent.id, and.id);
  assert.equal(or.deref().children.length, 3);
  assert.equal(tree.depthOf(b), 3);
  assert.equal(tree.heightOf(or), 3);
});

test('the model refuses what the rule language cannot hold', () => {
  const tree = new FilterRulesTree();
  const rule = tree.rule.create();
  const operator = tree.predicate.create(rule, 'operator', { mode: 'append' });
  const and = tree.predicate.create(tree.rule.create(), 'and', { mode: 'append' });
  assert.throws(() => tree.predicate.create(operator, 'operator', { mode: 'append' }), /Atomic predicates cannot have children\./);
  assert.throws(() => tree.predicate.update(and, { condition: [] }), /Cannot set condition on non-atomic predicate\./);
  const bogus = new Registry<object>().add({});
  assert.throws(
    () => tree.relationshipManager.attachToParent(bogus as never, operator, { mode: 'append' }),
    /Invalid parent reference type\./,
  );
  assert.throws(() => tree.ruleRegistry.update('nope', {}), /nope/);
  assert.throws(() => tree.predicate.getRef('gone').deref(), /gone/);
});

test('drops: onto the same place nothing happens; into itself or beyond the limits they are refused', () => {
  const tree = new FilterRulesTree();
  const limits = { maxRules: 100, maxDepth: 3, maxChildren: 2 };
  const first = tree.importRule({
    action: { type: 'ignore', priority: 1 },
    predicate: { type: 'and', condition: [{ type: 'not', condition: urlContains('deep') }, urlContains('x')] },
  });
  const and = first.deref().child!;
  const [not, x] = and.deref().children;
  const deepOperator = not.deref().children[0];
  const second = tree.importRule({ action: { type: 'ignore', priority: 1 }, predicate: { type: 'or', condition: [urlContains('y')] } });
  const or = second.deref().child!;
  const empty = tree.rule.create();

  assert.ok(isNoOpAdoption(first, and, { mode: 'overwrite' }));
  assert.ok(isNoOpAdoption(not, deepOperator, { mode: 'overwrite' }));
  assert.ok(isNoOpAdoption(and, x, { mode: 'insertBefore', childRef: x }));
  assert.ok(!isNoOpAdoption(and, x, { mode: 'insertBefore', childRef: not }));
  assert.ok(!isNoOpAdoption(second, and, { mode: 'overwrite' }));

  const cases: Array<[string, boolean, Parameters<typeof canAdopt>[1], Parameters<typeof canAdopt>[2], Parameters<typeof canAdopt>[3]]> = [
    ['operator onto an empty rule', true, empty, x, { mode: 'overwrite' }],
    ['"and" into itself', false, and, and, { mode: 'append' }],
    ['"and" into its own "not"', false, not, and, { mode: 'overwrite' }],
    ['into an operator', false, x, deepOperator, { mode: 'append' }],
    ['three levels onto a rule', true, empty, and, { mode: 'overwrite' }],
    ['three levels below the "or" (depth 4)', false, or, and, { mode: 'append' }],
    ['"not" with its child below the "or" (depth 3)', true, or, not, { mode: 'append' }],
    ['a third child of the full "and"', false, and, deepOperator, { mode: 'append' }],
    ['a child reordered inside the full "and"', true, and, x, { mode: 'insertBefore', childRef: not }],
    ['overwriting the full "and"', true, and, deepOperator, { mode: 'overwrite' }],
  ];
  for (const [name, expected, parent, block, mode] of cases) {
    assert.equal(canAdopt(tree, parent, block, mode, limits), expected, name);
  }
});

test('add controls offer every kind above the last level, only operators on it, nothing when full', () => {
  const cases: Array<[Parameters<typeof addChoice>, ReturnType<typeof addChoice>]> = [
    [['rule', 0, 0, LIMITS], 'all'],
    [['rule', 0, 1, LIMITS], 'none'],
    [['and', 3, 29, LIMITS], 'all'],
    [['and', 4, 0, LIMITS], 'atomic'],
    [['or', 4, 30, LIMITS], 'none'],
    [['and', 5, 0, LIMITS], 'none'],
    [['not', 4, 0, LIMITS], 'atomic'],
    [['not', 2, 1, LIMITS], 'none'],
    [['operator', 1, 0, LIMITS], 'none'],
  ];
  for (const [args, expected] of cases) assert.equal(addChoice(...args), expected, JSON.stringify(args.slice(0, 3)));
});

test('operands convert between the stored and the shown value', () => {
  const stored: Array<[unknown, ValueType, unknown]> = [
    ['', 'float', 0],
    ['  ', 'int', 0],
    ['abc', 'float', null],
    ['2.9', 'int', 2],
    ['-2.5', 'int', -3],
    ['12', 'float', 12],
    ['1e400', 'float', null],
    ['', 'string', null],
    ['abc', 'string', 'abc'],
    [12, 'string', '12'],
    [undefined, 'string', null],
    [undefined, 'date_time', null],
    ['not a date', 'date_time', null],
    [0, 'date_time', '1970-01-01T00:00:00.000Z'],
    [new Date(Date.UTC(2024, 0, 2, 2, 4)), 'date_time', '2024-01-02T02:04:00.000Z'],
    [new Date(Date.UTC(2024, 0, 2, 2, 4)), 'float', 1704161040000],
    ['2024-01-02T02:04:00Z', 'date_time', '2024-01-02T02:04:00.000Z'],
    [{}, 'float', null],
  ];
  for (const [shown, type, value] of stored) {
    assert.deepEqual(storedOperandOf(shown, type), { type, value }, `${String(shown)} as ${type}`);
  }
  assert.throws(() => storedOperandOf('a', 'list'), /Cannot upcast list values\./);

  assert.equal(shownValueOf({ type: 'string', value: '' }), undefined);
  assert.equal(shownValueOf({ type: 'string', value: 'x' }), 'x');
  assert.equal(shownValueOf({ type: null, value: 'x' }), undefined);
  assert.equal(shownValueOf({ type: 'float', value: null }), undefined);
  assert.equal(shownValueOf({ type: 'int', value: 7 }), 7);
  assert.equal((shownValueOf({ type: 'date_time', value: '2024-01-02T02:04:00.000Z' }) as Date).getTime(), Date.UTC(2024, 0, 2, 2, 4));
  assert.throws(() => shownValueOf({ type: 'list', value: [] }), /Cannot downcast list values\./);
});

test('a local date and time is stored in UTC and shown in local time again', () => {
  const zone = process.env.TZ;
  process.env.TZ = 'Europe/Berlin'; // UTC+1 in January
  try {
    assert.deepEqual(storedOperandOf('2024-01-02T03:04', 'date_time'), { type: 'date_time', value: '2024-01-02T02:04:00.000Z' });
    const shown = shownValueOf({ type: 'date_time', value: '2024-01-02T02:04:00.000Z' });
    assert.equal(inputTextOf(shown, 'date_time'), '2024-01-02T03:04');
    assert.deepEqual(storedOperandOf('2024-02-31T10:00', 'date_time').value, null);
  } finally {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  }
});

test('registry entries announce changes and change their cache key every time', () => {
  const registry = new Registry<{ n: number; s: string }>();
  const ref = registry.add({ n: 1, s: 'a' });
  const events: RegistryUpdateDetail<{ n: number; s: string }>[] = [];
  registry.addEventListener('update', (event) => events.push((event as CustomEvent).detail));
  const keys = new Set([ref.cacheKey]);
  for (let n = 2; n < 6; n++) {
    registry.update(ref.id, { n });
    keys.add(ref.cacheKey);
  }
  assert.equal(keys.size, 5, 'changes within one millisecond still change the key');
  assert.deepEqual(ref.deref(), { n: 5, s: 'a' });
  assert.deepEqual(events[0], { id: ref.id, oldValue: { n: 1, s: 'a' }, newValue: { n: 2, s: 'a' } });
  const other = registry.add({ n: 0, s: 'b' });
  assert.deepEqual(registry.snapshot().map((r) => r.id), [ref.id, other.id]);
  registry.delete(ref.id);
  registry.delete('unknown');
  assert.equal(registry.size, 1);
  assert.equal(ref.exists, false);
});

test('saves run one at a time in order; a failure is reported and later saves go on', async () => {
  const log: string[] = [];
  const outcomes: unknown[] = [];
  let release: (() => void) | undefined;
  const autosave = new FilterRulesAutosave(
    async (rules) => {
      const name = String(rules[0]?.action.priority);
      log.push(`start ${name}`);
      if (name === '1') await new Promise<void>((resolve) => (release = resolve));
      log.push(`end ${name}`);
      if (name === '2') throw 'Permission denied';
    },
    (failure) => outcomes.push(failure),
  );
  const rules = (priority: number): RuleJson[] => [{ action: { type: 'ignore', priority }, predicate: urlContains('a') }];
  const first = autosave.update({ validRules: rules(1), rulesCount: 1, edited: true });
  const second = autosave.update({ validRules: rules(2), rulesCount: 1, edited: true });
  const third = autosave.update({ validRules: rules(3), rulesCount: 1, edited: true });
  const closing = autosave.flush(rules(4));
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.deepEqual(log, ['start 1'], 'the second save waits for the first');
  release!();
  assert.deepEqual(await Promise.all([first, second, third, closing]), [true, false, true, true]);
  assert.deepEqual(log, ['start 1', 'end 1', 'start 2', 'end 2', 'start 3', 'end 3', 'start 4', 'end 4']);
  assert.deepEqual(outcomes, [undefined, 'Permission denied', undefined, undefined]);
});

test('before the first edit, a save that would drop a loaded rule is skipped', async () => {
  const saved: RuleJson[][] = [];
  const autosave = new FilterRulesAutosave(async (rules) => void saved.push(rules), () => {});
  const complete: RuleJson = { action: { type: 'keep', priority: 2 }, predicate: urlContains('a') };
  const incomplete = { action: { type: 'ignore', priority: 1 }, predicate: { type: 'and', condition: [] } } as RuleJson;

  autosave.loadedRules([complete, incomplete]);
  assert.equal(await autosave.update({ validRules: [complete], rulesCount: 2, edited: false }), false);
  assert.equal(await autosave.update({ validRules: [complete], rulesCount: 2, edited: true }), true);
  autosave.loadedRules([]);
  assert.equal(await autosave.update({ validRules: [], rulesCount: 0, edited: false }), true, 'nothing lost: saved');
  assert.deepEqual(saved, [[complete], []]);
});

test('translated sentences are cut at their controls, which a language may reorder', () => {
  const [action, priority] = [segmentMarker('action'), segmentMarker('priority')];
  assert.deepEqual(sentencePieces(`${action} mit Priorität ${priority} wenn`, ['action', 'priority']), [
    { type: 'control', name: 'action' },
    { type: 'text', text: 'mit Priorität' },
    { type: 'control', name: 'priority' },
    { type: 'text', text: 'wenn' },
  ]);
  assert.deepEqual(sentencePieces(`Wenn ${priority}${action}`, ['action', 'priority']), [
    { type: 'text', text: 'Wenn' },
    { type: 'control', name: 'priority' },
    { type: 'control', name: 'action' },
  ]);
});
