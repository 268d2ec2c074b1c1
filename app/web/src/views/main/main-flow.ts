// The main window's flow: configuring sources, a running discovery, its
// results. The results stay once shown; a failed discovery is reported by the
// progress view and the page starts over with no sources.

import type { BootstrappedDataSource, Discovery, ProgressEvent } from '../../bridge/commands.js';
import { toPageError, type PageError } from '../../errors/page-error.js';
import { ProgressTracker } from '../progress/progress-model.js';

/** The results show this long after the answer, so the last stages can be seen completing. */
export const RESULTS_DELAY_MS = 2000;
/** A failure that arrives before the progress view exists is handed to it this much later. */
export const FAILURE_DELAY_MS = 1000;

export type MainState =
  | { type: 'bootstrap' }
  | { type: 'progress'; run: number; progress: ProgressTracker }
  | { type: 'discovery'; discovery: Discovery };

export interface FailureHandler {
  /** Shows the failure; the view then asks for the page to start over. */
  handleError(error: PageError): void;
}

export interface MainFlowHost {
  discover(sources: BootstrappedDataSource[], onProgress: (event: ProgressEvent) => void): Promise<Discovery>;
  /** Makes a discovery's results ready to show; called as its answer arrives, while they are held back. */
  prepare(discovery: Discovery): void;
  defer(callback: () => void, delayMs: number): void;
  /** The progress view, once it is shown. */
  progressView(): FailureHandler | undefined;
  stateChanged(state: MainState): void;
}

export class MainFlow {
  private current: MainState = { type: 'bootstrap' };
  private runs = 0;

  constructor(private readonly host: MainFlowHost) {}

  get state(): MainState {
    return this.current;
  }

  /** Starts a discovery, unless one is running. */
  discover(sources: BootstrappedDataSource[]): void {
    if (this.current.type === 'progress') return;
    const run = ++this.runs;
    const progress = new ProgressTracker();
    this.set({ type: 'progress', run, progress });
    // Messages of a run that is no longer shown are dropped.
    const isShown = () => this.current.type === 'progress' && this.current.run === run;
    this.host
      .discover(sources, (event) => {
        if (isShown()) progress.processEvent(event);
      })
      .then(
        (discovery) => {
          this.host.defer(() => {
            if (isShown()) this.set({ type: 'discovery', discovery });
          }, RESULTS_DELAY_MS);
          // The hold is counted from the answer; the results are made ready meanwhile.
          if (isShown()) this.host.prepare(discovery);
        },
        (rejection: unknown) => this.fail(toPageError('vantory_discover', rejection), isShown),
      );
  }

  /** Back to an empty data-source view after a failed discovery. */
  reset(): void {
    if (this.current.type === 'progress') this.set({ type: 'bootstrap' });
  }

  private fail(error: PageError, isShown: () => boolean) {
    const view = this.host.progressView();
    if (view) {
      view.handleError(error);
      return;
    }
    this.host.defer(() => {
      if (!isShown()) return;
      const late = this.host.progressView();
      if (late) {
        late.handleError(error);
      } else {
        console.error('The discovery failed and no progress view could report it:', error);
        this.reset();
      }
    }, FAILURE_DELAY_MS);
  }

  private set(state: MainState) {
    this.current = state;
    this.host.stateChanged(state);
  }
}
