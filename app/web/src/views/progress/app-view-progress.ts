import { consume } from '@lit/context';
import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import type { Preferences } from '../../bridge/commands.js';
import { message } from '../../bridge/shell.js';
import type { PageError } from '../../errors/page-error.js';
import { preferencesContext } from '../../framework/contexts.js';
import { required } from '../../framework/required.js';
import { borderBox, emit } from '../../ui/styles.js';
import { displayedStages, failureDialogText, type ProgressTracker } from './progress-model.js';
import '../../app/app-layout-sidebar.js';
import '../../app/app-layout-topbar.js';
import '../../app/app-layout-with-sidebar.js';
import '../../ui/mascot/ui-vantory-animation-balloon-cards.js';
import '../../ui/mascot/ui-vantory-animation-flying-cards.js';
import '../../ui/mascot/ui-vantory-animation-trash-bin.js';
import './app-view-progress-bar-timeline.js';

@localized()
@customElement('app-view-progress-topbar')
export class AppViewProgressTopbar extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      h1 {
        margin: 0;
        color: var(--ui-color-primary);
        font-size: var(--ui-font-size-heading);
        font-weight: var(--ui-font-weight-bold);
        line-height: 1.2;
      }
    `,
  ];

  protected override render() {
    return html`<app-layout-topbar><h1 slot="title">${msg('Searching your Accounts')}</h1></app-layout-topbar>`;
  }
}

/** The three animations take turns, each a third of a 72 s cycle. */
@customElement('app-view-progress-sidebar')
export class AppViewProgressSidebar extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .stage {
        position: relative;
        height: calc(100vh - 2 * var(--ui-size-4) - 2 * var(--ui-size-4));
        overflow: hidden;
      }
      .stage > * {
        position: absolute;
        inset: 0;
        animation: turn 72s linear infinite both;
      }
      .stage > :nth-child(2) {
        animation-delay: 24s;
      }
      .stage > :nth-child(3) {
        animation-delay: 48s;
      }
      @keyframes turn {
        0% {
          opacity: 0;
          transform: translateX(100%);
        }
        5%,
        33% {
          opacity: 1;
          transform: translateX(0);
        }
        38%,
        100% {
          opacity: 0;
          transform: translateX(-100%);
        }
      }
    `,
  ];

  protected override render() {
    return html`<app-layout-sidebar>
      <div class="stage">
        <ui-vantory-animation-balloon-cards></ui-vantory-animation-balloon-cards>
        <ui-vantory-animation-flying-cards></ui-vantory-animation-flying-cards>
        <ui-vantory-animation-trash-bin></ui-vantory-animation-trash-bin>
      </div>
    </app-layout-sidebar>`;
  }
}

/**
 * The running discovery: its stages as a timeline. Messages may come many
 * times a second; the view draws at most once per animation frame.
 */
@localized()
@customElement('app-view-progress')
export class AppViewProgress extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
    `,
  ];

  @required @property({ attribute: false }) progress!: ProgressTracker;

  @consume({ context: preferencesContext, subscribe: true })
  @property({ attribute: false })
  preferences?: Preferences;

  @state() private revision = 0;
  private frame = 0;
  private unsubscribe?: () => void;
  private failing = false;

  override connectedCallback(): void {
    super.connectedCallback();
    this.unsubscribe = this.progress.subscribe(() => this.scheduleRedraw());
  }

  override disconnectedCallback(): void {
    this.unsubscribe?.();
    cancelAnimationFrame(this.frame);
    this.frame = 0;
    super.disconnectedCallback();
  }

  private scheduleRedraw() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.revision++;
    });
  }

  /** Hands a progress message of the running discovery to the view. */
  processEvent(...args: Parameters<ProgressTracker['processEvent']>): void {
    this.progress.processEvent(...args);
  }

  /** Shows the failure in a dialog, then asks the page to start over. */
  async handleError(error: PageError): Promise<void> {
    if (this.failing) return;
    this.failing = true;
    const text = failureDialogText(error.localize('text'), this.preferences?.advancedMode ?? false);
    try {
      await message(text, { title: msg('An error occurred during discovery'), kind: 'error', okLabel: msg('Ok') });
    } catch (dialogError) {
      console.error('The failure could not be shown:', dialogError, error);
    }
    emit(this, 'reset', null);
  }

  protected override render() {
    return html`<app-layout-with-sidebar>
      <app-view-progress-topbar slot="header"></app-view-progress-topbar>
      <app-view-progress-bar-timeline
        data-revision=${this.revision}
        .stages=${displayedStages(this.progress.states)}
      ></app-view-progress-bar-timeline>
      <app-view-progress-sidebar slot="sidebar"></app-view-progress-sidebar>
    </app-layout-with-sidebar>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-progress': AppViewProgress;
    'app-view-progress-sidebar': AppViewProgressSidebar;
    'app-view-progress-topbar': AppViewProgressTopbar;
  }
}
