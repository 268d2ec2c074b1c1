import { consume } from '@lit/context';
import { localized, msg } from '@lit/localize';
import { LitElement, css, html, nothing } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { repeat } from 'lit/directives/repeat.js';
import { localizationRuntimeContext } from '../../framework/contexts.js';
import type { LocalizationRuntime } from '../../framework/localization-runtime.js';
import { required } from '../../framework/required.js';
import { borderBox } from '../../ui/styles.js';
import { progressBarValue, progressCountText, stageStateName, stageTexts, type DisplayedStage, type StageState } from './progress-model.js';
import '../../ui/ui-card.js';

const STATE_COLORS = {
  pending: ['var(--ui-color-secondary)', 'var(--ui-color-secondary-inverse)'],
  ongoing: ['var(--ui-color-primary)', 'var(--ui-color-primary-inverse)'],
  completed: ['var(--ui-color-success)', 'var(--ui-color-success-inverse)'],
} as const;

/** A stage's progress bar and "done / total" below it. */
@localized()
@customElement('app-view-progress-bar-timeline-row-progress')
export class AppViewProgressBarTimelineRowProgress extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      progress {
        display: block;
        width: 100%;
        height: var(--ui-size-2);
        appearance: none;
        -webkit-appearance: none;
        border: none;
        border-radius: var(--ui-border-radius);
        background: var(--ui-color-surface-active);
        overflow: hidden;
      }
      progress::-webkit-progress-bar {
        background: var(--ui-color-surface-active);
      }
      /* No transition on the fill: messages may come every frame, and each
         would start it again from where it stood, so the bar would lag far
         behind the count beside it. */
      progress::-webkit-progress-value {
        background: var(--bar-color, var(--ui-color-primary));
      }
      progress::-moz-progress-bar {
        background: var(--bar-color, var(--ui-color-primary));
      }
      .count {
        margin-top: var(--ui-size-1);
        color: var(--ui-color-muted);
        font-size: var(--ui-font-size-small);
        font-variant-numeric: tabular-nums;
      }
    `,
  ];

  @required @property({ attribute: false }) state!: StageState;

  @consume({ context: localizationRuntimeContext, subscribe: true })
  @property({ attribute: false })
  localization?: LocalizationRuntime;

  protected override render() {
    const { value, max } = progressBarValue(this.state);
    const format = (n: number) => this.localization?.formatNumber(n) ?? String(n);
    const count = progressCountText(this.state, format);
    return html`<progress max=${max} .value=${value} aria-label=${msg('Progress')}></progress>
      <div class="count">${count ?? '\u00a0'}</div>`;
  }
}

/** A stage's card: title, description, state and progress. */
@customElement('app-view-progress-bar-timeline-row-card')
export class AppViewProgressBarTimelineRowCard extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        transition: opacity var(--ui-transition);
      }
      :host([pending]) {
        opacity: var(--ui-opacity-disabled);
      }
      .head {
        display: flex;
        align-items: center;
        justify-content: space-between;
        gap: var(--ui-size-3);
      }
      h3 {
        margin: 0;
        color: var(--ui-color-heading);
        font-size: var(--ui-font-size);
      }
      p {
        margin: var(--ui-size-1) 0 var(--ui-size-3);
        color: var(--ui-color-muted);
      }
      .badge {
        flex: none;
        padding: 0 var(--ui-size-2);
        border-radius: var(--ui-border-radius);
        font-size: var(--ui-font-size-small);
        font-weight: var(--ui-font-weight-medium);
      }
    `,
  ];

  @required @property({ attribute: false }) stage!: DisplayedStage;
  @property({ type: Boolean, reflect: true }) pending = false;

  protected override render() {
    const { title, description } = stageTexts(this.stage.task);
    const type = this.stage.state.type;
    const [background, color] = STATE_COLORS[type];
    return html`<ui-card>
      <div class="head">
        <h3>${title}</h3>
        <span class="badge" part="badge" data-state=${type} style="background: ${background}; color: ${color}"
          >${stageStateName(type)}</span
        >
      </div>
      <p>${description}</p>
      <app-view-progress-bar-timeline-row-progress
        style="--bar-color: ${background}"
        .state=${this.stage.state}
      ></app-view-progress-bar-timeline-row-progress>
    </ui-card>`;
  }
}

/** One stage of the timeline: its circle, the line to the next stage, and its card. */
@customElement('app-view-progress-bar-timeline-row')
export class AppViewProgressBarTimelineRow extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: grid;
        grid-template-columns: 2rem minmax(0, 1fr);
        column-gap: var(--ui-size-4);
      }
      .track {
        position: relative;
        display: flex;
        justify-content: center;
      }
      .circle {
        position: relative;
        z-index: 1;
        width: 1.5rem;
        height: 1.5rem;
        margin-top: var(--ui-size-4);
        border: var(--ui-border-width) solid var(--ui-color-border);
        border-radius: 50%;
        background: var(--ui-color-surface);
      }
      .circle.ongoing {
        border-color: var(--ui-color-primary);
        background: var(--ui-color-primary);
        animation: pulse 2s ease-out infinite;
      }
      .circle.completed {
        border-color: var(--ui-color-success);
        background: var(--ui-color-success);
      }
      @keyframes pulse {
        from {
          box-shadow: 0 0 0 0 var(--ui-color-primary);
        }
        to {
          box-shadow: 0 0 0 10px transparent;
        }
      }
      .line {
        position: absolute;
        top: calc(var(--ui-size-4) + 1.5rem);
        bottom: calc(-1 * var(--ui-size-4) - var(--ui-size-4));
        width: var(--ui-size-1);
        border-radius: var(--ui-border-radius);
        background: var(--ui-color-border);
        overflow: hidden;
      }
      .fill {
        width: 100%;
        height: 0;
        transition: height var(--ui-transition);
      }
      .fill.ongoing {
        background: var(--ui-color-primary);
      }
      .fill.completed {
        height: 100%;
        background: var(--ui-color-success);
      }
      .fill.fading {
        height: 100%;
        background: linear-gradient(to bottom, var(--ui-color-success), var(--ui-color-primary));
      }
      .card {
        padding-bottom: var(--ui-size-4);
      }
    `,
  ];

  @required @property({ attribute: false }) stage!: DisplayedStage;

  protected override render() {
    const { state, line } = this.stage;
    return html`<div class="track">
        <div class="circle ${state.type}"></div>
        ${line
          ? html`<div class="line">
              <div
                class="fill ${line.type}"
                style=${line.type === 'ongoing' ? `height: ${line.height}%` : ''}
              ></div>
            </div>`
          : nothing}
      </div>
      <app-view-progress-bar-timeline-row-card
        class="card"
        .stage=${this.stage}
        ?pending=${state.type === 'pending'}
      ></app-view-progress-bar-timeline-row-card>`;
  }
}

/** The seven stages from top to bottom. */
@customElement('app-view-progress-bar-timeline')
export class AppViewProgressBarTimeline extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
    `,
  ];

  @property({ attribute: false }) stages: readonly DisplayedStage[] = [];

  protected override render() {
    return html`${repeat(
      this.stages,
      (stage) => stage.task,
      (stage) =>
        html`<app-view-progress-bar-timeline-row id=${stage.task} data-state=${stage.state.type} .stage=${stage}></app-view-progress-bar-timeline-row>`,
    )}`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-progress-bar-timeline': AppViewProgressBarTimeline;
    'app-view-progress-bar-timeline-row': AppViewProgressBarTimelineRow;
    'app-view-progress-bar-timeline-row-card': AppViewProgressBarTimelineRowCard;
    'app-view-progress-bar-timeline-row-progress': AppViewProgressBarTimelineRowProgress;
  }
}
