// Saving the editor's complete rules: one save at a time, in the order the
// changes were made. A failed save is reported and the next change is saved
// again; closing the window saves once more after everything queued.

import { deepEquals } from '@lit/task/deep-equals.js';
import type { RuleJson } from './filter-rules-tree.js';

export interface FilterRulesUpdate {
  validRules: RuleJson[];
  rulesCount: number;
  /** Whether the user changed anything since the rules were loaded. */
  edited: boolean;
}

export type SaveRules = (rules: RuleJson[]) => Promise<unknown>;

/** Called after every save: with its failure, or with undefined when it succeeded. */
export type SaveOutcome = (failure: unknown) => void;

export class FilterRulesAutosave {
  private queue: Promise<unknown> = Promise.resolve();
  private loaded: RuleJson[] | undefined;

  constructor(
    private readonly save: SaveRules,
    private readonly outcome: SaveOutcome,
  ) {}

  /** The rules as read; until the user edits, only a save that keeps all of them is made. */
  loadedRules(rules: RuleJson[]): void {
    this.loaded = rules;
  }

  /**
   * Queues a save of the update's complete rules. Before the first edit the
   * save is skipped when it would drop a loaded rule the editor cannot save
   * (an incomplete one): the file keeps it until the user changes something.
   */
  update(update: FilterRulesUpdate): Promise<boolean> {
    if (!update.edited && this.loaded !== undefined && !deepEquals(update.validRules, this.loaded)) {
      return Promise.resolve(false);
    }
    return this.enqueue(update.validRules);
  }

  /** Saves the rules once more after every queued save; answers whether that save succeeded. */
  flush(rules: RuleJson[]): Promise<boolean> {
    return this.enqueue(rules);
  }

  private enqueue(rules: RuleJson[]): Promise<boolean> {
    const run = this.queue.then(async () => {
      try {
        await this.save(rules);
        this.outcome(undefined);
        return true;
      } catch (failure) {
        this.outcome(failure);
        return false;
      }
    });
    this.queue = run;
    return run;
  }
}
