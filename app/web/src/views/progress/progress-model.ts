// The state of the seven stages of a running discovery, as its progress
// messages report it, and how the timeline shows it.

import { msg } from '@lit/localize';
import type { ProgressEvent, TaskType } from '../../bridge/commands.js';
import type { LocalizedError } from '../../errors/page-error.js';

/** The stages in pipeline order. */
export const STAGES: readonly TaskType[] = [
  'estimate_task_size',
  'collect',
  'collect_merge',
  'aggregate_service_cluster',
  'aggregate_partition_service_cluster',
  'aggregate_identity_cluster',
  'aggregate_accounts',
];

export type StageStateType = 'pending' | 'ongoing' | 'completed';

export interface StageState {
  type: StageStateType;
  current: number;
  total: number;
}

const PENDING: StageState = { type: 'pending', current: 0, total: 0 };

/** The stages that have reported; a stage without an entry is pending. */
export type ProgressStates = ReadonlyMap<TaskType, StageState>;

export function stageStateOf(event: ProgressEvent): StageState {
  return {
    type: event.completed_tasks === event.total_tasks ? 'completed' : 'ongoing',
    current: event.completed_tasks,
    total: event.total_tasks,
  };
}

/**
 * The stage states of one run. Every message replaces its stage's entry;
 * listeners are told of each change and decide themselves how often to draw.
 */
export class ProgressTracker {
  private readonly entries = new Map<TaskType, StageState>();
  private readonly listeners = new Set<() => void>();

  get states(): ProgressStates {
    return this.entries;
  }

  processEvent(event: ProgressEvent): void {
    if (!STAGES.includes(event.task_type)) return;
    this.entries.set(event.task_type, stageStateOf(event));
    for (const listener of this.listeners) listener();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}

/** The line from a stage's circle down to the next one. */
export type TimelineLine =
  | { type: 'pending' }
  /** `height` in percent of the way to the next stage. */
  | { type: 'ongoing'; height: number }
  | { type: 'completed' }
  /** Completed, fading into the ongoing colour of the next stage. */
  | { type: 'fading' };

export interface DisplayedStage {
  task: TaskType;
  state: StageState;
  /** None below the last stage. */
  line?: TimelineLine;
}

/**
 * What the timeline shows: a stage still reported as ongoing while the next
 * one has begun is done, whatever its last message said.
 */
export function displayedStages(states: ProgressStates): DisplayedStage[] {
  const shown = STAGES.map((task, index): StageState => {
    const state = states.get(task) ?? PENDING;
    const next = STAGES[index + 1];
    if (next !== undefined && states.has(next) && state.type === 'ongoing') {
      return { type: 'completed', current: state.total, total: state.total };
    }
    return state;
  });
  return STAGES.map((task, index) => {
    const state = shown[index];
    const stage: DisplayedStage = { task, state };
    if (index < STAGES.length - 1) stage.line = lineOf(state, shown[index + 1]);
    return stage;
  });
}

function lineOf(state: StageState, next: StageState): TimelineLine {
  switch (state.type) {
    case 'pending':
      return { type: 'pending' };
    case 'ongoing': {
      const share = state.total > 0 ? (state.current / state.total) * 100 : 0;
      return { type: 'ongoing', height: Math.min(75, Math.max(0, share)) };
    }
    case 'completed':
      return next.type === 'ongoing' ? { type: 'fading' } : { type: 'completed' };
  }
}

/**
 * The value and maximum of a stage's bar: its count, except that a stage
 * completed with no tasks at all is a full bar (a maximum of 0 draws empty).
 */
export function progressBarValue(state: StageState): { value: number; max: number } {
  if (state.type === 'completed' && state.total === 0) return { value: 1, max: 1 };
  return { value: state.current, max: state.total };
}

/** "3 / 10", or nothing while either number is 0. */
export function progressCountText(state: StageState, formatNumber: (value: number) => string): string | undefined {
  if (!state.current || !state.total) return undefined;
  return `${formatNumber(state.current)} / ${formatNumber(state.total)}`;
}

export function stageTexts(task: TaskType): { title: string; description: string } {
  switch (task) {
    case 'estimate_task_size':
      return {
        title: msg('Preparing Data Sources'),
        description: msg('Checking all configured data sources to understand how much information they can provide.'),
      };
    case 'collect':
      return {
        title: msg('Collecting Data'),
        description: msg(
          'Gathering information from all data sources. Some items may include errors, but the process continues.',
        ),
      };
    case 'collect_merge':
      return {
        title: msg('Combining Collected Data'),
        description: msg('Combining all collected items and errors into unified lists.'),
      };
    case 'aggregate_service_cluster':
      return {
        title: msg('Grouping by Service'),
        description: msg('Sorting collected information by the service it belongs to.'),
      };
    case 'aggregate_partition_service_cluster':
      return {
        title: msg('Organizing Data'),
        description: msg(
          "Organizing each service's data into meaningful groups based on what information is available.",
        ),
      };
    case 'aggregate_identity_cluster':
      return {
        title: msg('Matching Identities'),
        description: msg('Finding and linking pieces of information that refer to the same person or identity.'),
      };
    case 'aggregate_accounts':
      return {
        title: msg('Building Accounts'),
        description: msg('Creating complete accounts by merging all matching identity information.'),
      };
  }
}

export function stageStateName(type: StageStateType): string {
  switch (type) {
    case 'pending':
      return msg('Pending');
    case 'ongoing':
      return msg('Ongoing');
    case 'completed':
      return msg('Completed');
  }
}

/**
 * The text of the dialog that reports a failed discovery: message,
 * resolution, the details only in advanced mode, and the note that the page
 * starts over; each part a paragraph of its own.
 */
export function failureDialogText(error: LocalizedError, advancedMode: boolean): string {
  return [error.message, error.resolution, advancedMode ? error.details : undefined, msg('The application will reload now.')]
    .filter((part): part is string => typeof part === 'string' && part.trim() !== '')
    .join('\n\n');
}
