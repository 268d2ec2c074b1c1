import { localized, msg, str } from '@lit/localize';
import { LitElement, css, html, nothing, type TemplateResult } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { keyed } from 'lit/directives/keyed.js';
import { consumeRequired, required } from '../../framework/required.js';
import { borderBox, emit } from '../../ui/styles.js';
import type { InputChangeDetail } from './app-view-filter-rules-rule-input.js';
import type { SelectInputDetail } from './app-view-filter-rules-rule-select.js';
import { filterRulesLimitsContext } from './filter-rules-contexts.js';
import { actionOptions } from './filter-rules-labels.js';
import {
  addChoice,
  isRuleSelfComplete,
  type ActionType,
  type FilterRuleLimits,
  type RuleAction,
  type RuleEntry,
  type RuleRef,
} from './filter-rules-tree.js';
import { RefController } from './ref-controller.js';
import { renderPredicate } from './render-predicate.js';
import { segmentMarker, sentencePieces } from './sentence.js';
import './app-view-filter-rules-rule-block.js';
import './app-view-filter-rules-rule-delete.js';
import './app-view-filter-rules-rule-input.js';
import './app-view-filter-rules-rule-predicate-add.js';
import './app-view-filter-rules-rule-predicate-dropzone.js';
import './app-view-filter-rules-rule-predicate-type-composite.js';
import './app-view-filter-rules-rule-predicate-type-operator.js';
import './app-view-filter-rules-rule-predicate-type-unary.js';
import './app-view-filter-rules-rule-select.js';

export interface RuleUpdateDetail {
  elementRef: RuleRef;
  value: { action: RuleAction };
}

/** The priority an input gives: its number clamped to 0..255; null for an empty input. */
export function priorityOf(valueAsNumber: number): number | null {
  if (Number.isNaN(valueAsNumber)) return null;
  return Math.min(255, Math.max(0, valueAsNumber));
}

/** One rule: "Ignore/Keep with priority N if", then its predicate. */
@localized()
@customElement('app-view-filter-rules-rule')
export class AppViewFilterRulesRule extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      .sentence {
        display: flex;
        flex-wrap: wrap;
        align-items: center;
        gap: var(--ui-size-2);
        width: 100%;
      }
    `,
  ];

  @required @property({ attribute: false }) elementRef!: RuleRef;

  @consumeRequired(filterRulesLimitsContext)
  readonly limits!: FilterRuleLimits;

  private readonly refController = new RefController(this, () => this.elementRef);

  get actionType(): ActionType | undefined {
    return this.refController.value?.value.action.type;
  }

  get priority(): number | null | undefined {
    return this.refController.value?.value.action.priority;
  }

  private send(action: RuleAction) {
    emit<RuleUpdateDetail>(this, 'update', { elementRef: this.elementRef, value: { action } });
  }

  private onAction(event: CustomEvent<SelectInputDetail>) {
    event.stopPropagation();
    this.send({ type: event.detail.value as ActionType, priority: this.priority ?? null });
  }

  private onPriority(event: CustomEvent<InputChangeDetail>) {
    event.stopPropagation();
    this.send({ type: this.actionType ?? 'ignore', priority: priorityOf(event.detail.valueAsNumber) });
  }

  private renderSentence(): TemplateResult {
    const controls: Record<string, TemplateResult> = {
      action: html`<app-view-filter-rules-rule-select
        class="action"
        .value=${this.actionType}
        .options=${actionOptions()}
        @input=${this.onAction}
      ></app-view-filter-rules-rule-select>`,
      priority: html`<app-view-filter-rules-rule-input
        class="priority"
        narrow
        type="number"
        .value=${this.priority === null || this.priority === undefined ? '' : String(this.priority)}
        @change=${this.onPriority}
      ></app-view-filter-rules-rule-input>`,
    };
    const [action, priority] = ['action', 'priority'].map(segmentMarker);
    const sentence = msg(str`${action} with priority ${priority} if`, {
      desc: 'The start of a filter rule: the action select and the priority input.',
    });
    return html`<span slot="label" class="sentence">
      ${sentencePieces(sentence, Object.keys(controls)).map((piece) =>
        piece.type === 'control' ? controls[piece.name] : html`<span class="text">${piece.text}</span>`,
      )}
      <app-view-filter-rules-rule-delete .elementRef=${this.elementRef}></app-view-filter-rules-rule-delete>
    </span>`;
  }

  private renderPredicate(rule: RuleEntry) {
    if (rule.child) return keyed(rule.child.cacheKey, renderPredicate(rule.child, 1));
    const choice = addChoice('rule', 0, 0, this.limits);
    if (choice === 'none') return nothing;
    return html`<app-view-filter-rules-rule-predicate-add
      .parentRef=${this.elementRef}
      ?only-atomic=${choice === 'atomic'}
    ></app-view-filter-rules-rule-predicate-add>`;
  }

  protected override render() {
    const rule = this.refController.value;
    if (!rule) return nothing;
    return html`<app-view-filter-rules-rule-block type="rule" ?invalid=${!isRuleSelfComplete(rule)}>
      ${this.renderSentence()}
      <app-view-filter-rules-rule-predicate-dropzone .parentRef=${this.elementRef}>
        ${this.renderPredicate(rule)}
      </app-view-filter-rules-rule-predicate-dropzone>
    </app-view-filter-rules-rule-block>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-rule': AppViewFilterRulesRule;
  }
}
