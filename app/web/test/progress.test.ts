import './setup-dom.js';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import type { ProgressEvent, TaskType } from '../src/bridge/commands.js';
import { LocalizationRuntime } from '../src/framework/localization-runtime.js';
import {
  ProgressTracker,
  displayedStages,
  failureDialogText,
  progressBarValue,
  progressCountText,
  type ProgressStates,
  type StageState,
} from '../src/views/progress/progress-model.js';

const runtime = new LocalizationRuntime();

function states(...events: Array<[TaskType, number, number]>): ProgressStates {
  const tracker = new ProgressTracker();
  for (const [task_type, completed_tasks, total_tasks] of events) {
    tracker.processEvent({ task_type, completed_tasks, total_tasks });
  }
  return tracker.states;
}

const stage = (shown: ReturnType<typeof displayedStages>, task: TaskType) => shown.find((row) => row.task === task)!;

test('each message replaces its stage: completed when all its tasks are done, else ongoing', () => {
  const tracker = new ProgressTracker();
  let changes = 0;
  const unsubscribe = tracker.subscribe(() => changes++);
  const events: ProgressEvent[] = [
    { task_type: 'estimate_task_size', total_tasks: 2, completed_tasks: 0 },
    { task_type: 'estimate_task_size', total_tasks: 2, completed_tasks: 2 },
    { task_type: 'collect', total_tasks: 0, completed_tasks: 0 },
  ];
  for (const event of events) tracker.processEvent(event);
  unsubscribe();
  tracker.processEvent({ task_type: 'collect_merge', total_tasks: 1, completed_tasks: 0 });
  assert.equal(changes, 3);
  assert.deepEqual(Object.fromEntries(tracker.states), {
    estimate_task_size: { type: 'completed', current: 2, total: 2 },
    collect: { type: 'completed', current: 0, total: 0 },
    collect_merge: { type: 'ongoing', current: 0, total: 1 },
  });
});

test('the timeline shows each stage with its line to the next', () => {
  const cases: Array<{ states: ProgressStates; task: TaskType; state: StageState; line: object | undefined }> = [
    // Nothing reported: pending.
    { states: states(), task: 'collect', state: { type: 'pending', current: 0, total: 0 }, line: { type: 'pending' } },
    // A stage of no tasks is complete at once.
    { states: states(['collect', 0, 0]), task: 'collect', state: { type: 'completed', current: 0, total: 0 }, line: { type: 'completed' } },
    { states: states(['collect', 3, 10]), task: 'collect', state: { type: 'ongoing', current: 3, total: 10 }, line: { type: 'ongoing', height: 30 } },
    { states: states(['collect', 9, 10]), task: 'collect', state: { type: 'ongoing', current: 9, total: 10 }, line: { type: 'ongoing', height: 75 } },
    // The next stage has begun: the stage is done, and its line fades into the next one's colour.
    {
      states: states(['collect', 9, 10], ['collect_merge', 0, 1]),
      task: 'collect',
      state: { type: 'completed', current: 10, total: 10 },
      line: { type: 'fading' },
    },
    {
      states: states(['collect', 10, 10], ['collect_merge', 1, 1]),
      task: 'collect',
      state: { type: 'completed', current: 10, total: 10 },
      line: { type: 'completed' },
    },
    { states: states(['aggregate_accounts', 1, 4]), task: 'aggregate_accounts', state: { type: 'ongoing', current: 1, total: 4 }, line: undefined },
  ];
  for (const { states: input, task, state, line } of cases) {
    const row = stage(displayedStages(input), task);
    assert.deepEqual(row.state, state, `${task} ${JSON.stringify(Object.fromEntries(input))}`);
    assert.deepEqual(row.line, line);
  }
  assert.deepEqual(
    displayedStages(states()).map((row) => row.task),
    ['estimate_task_size', 'collect', 'collect_merge', 'aggregate_service_cluster', 'aggregate_partition_service_cluster', 'aggregate_identity_cluster', 'aggregate_accounts'],
  );
});

test('the count shows both numbers in the active format, nothing while either is 0', async () => {
  const cases: Array<[StageState, string | undefined]> = [
    [{ type: 'ongoing', current: 3, total: 10 }, '3 / 10'],
    [{ type: 'ongoing', current: 1234, total: 5678 }, '1,234 / 5,678'],
    [{ type: 'ongoing', current: 0, total: 10 }, undefined],
    [{ type: 'completed', current: 0, total: 0 }, undefined],
    [{ type: 'pending', current: 0, total: 0 }, undefined],
  ];
  await runtime.setLocale('en');
  for (const [state, text] of cases) {
    assert.equal(progressCountText(state, (n) => runtime.formatNumber(n)), text, JSON.stringify(state));
  }
  await runtime.setLocale('de');
  assert.equal(progressCountText(cases[1][0], (n) => runtime.formatNumber(n)), '1.234 / 5.678');
  await runtime.setLocale('en');
});

test('a bar shows its count; a stage completed with no tasks is a full bar, a pending one an empty bar', () => {
  const cases: Array<[StageState, { value: number; max: number }]> = [
    [{ type: 'pending', current: 0, total: 0 }, { value: 0, max: 0 }],
    [{ type: 'ongoing', current: 361_473, total: 600_000 }, { value: 361_473, max: 600_000 }],
    [{ type: 'ongoing', current: 0, total: 1 }, { value: 0, max: 1 }],
    [{ type: 'completed', current: 600_000, total: 600_000 }, { value: 600_000, max: 600_000 }],
    [{ type: 'completed', current: 0, total: 0 }, { value: 1, max: 1 }],
  ];
  for (const [state, bar] of cases) assert.deepEqual(progressBarValue(state), bar, JSON.stringify(state));
});

test('the failure dialog gives the details only in advanced mode, and always says the page starts over', async () => {
  await runtime.setLocale('en');
  const error = { message: 'The Apple Passwords export file was not found.', resolution: 'Ensure it exists.', details: 'No such file (os error 2)' };
  assert.equal(
    failureDialogText(error, false),
    'The Apple Passwords export file was not found.\n\nEnsure it exists.\n\nThe application will reload now.',
  );
  assert.equal(
    failureDialogText(error, true),
    'The Apple Passwords export file was not found.\n\nEnsure it exists.\n\nNo such file (os error 2)\n\nThe application will reload now.',
  );
  assert.equal(failureDialogText({ message: 'Failed.', resolution: '' }, true), 'Failed.\n\nThe application will reload now.');
});
