import { localized, msg, str } from '@lit/localize';
import { css, html, type TemplateResult } from 'lit';
import { customElement, state } from 'lit/decorators.js';
import { emit } from '../../ui/styles.js';
import type { InputChangeDetail } from './app-view-filter-rules-rule-input.js';
import type { SelectInputDetail } from './app-view-filter-rules-rule-select.js';
import { comparisonOptions, fieldOf, fieldOptions, fieldValue, valueTypeOptions } from './filter-rules-labels.js';
import type {
  Comparison,
  FilterField,
  OperatorCondition,
  PredicateEntry,
  PredicateKind,
  PredicateRef,
} from './filter-rules-tree.js';
import { inputTextOf, shownValueOf, storedOperandOf, type Operand, type ShownValue, type ValueType } from './operand.js';
import { FilterRulesPredicateElement } from './predicate-element.js';
import { segmentMarker, sentencePieces } from './sentence.js';
import './app-view-filter-rules-rule-input.js';
import './app-view-filter-rules-rule-select.js';

export interface UpdateDetail<T> {
  elementRef: PredicateRef;
  value: T;
}

const DEFAULT_FIELD: FilterField = { data_source: 'browser_history', field: 'url' };
const DEFAULT_COMPARISON: Comparison = 'equals';

function listText(operand: Operand): string {
  const values = Array.isArray(operand.value) ? operand.value : [];
  return values
    .map((item) => (item && typeof item === 'object' && 'value' in item ? String((item as { value: unknown }).value) : String(item)))
    .join(', ');
}

/**
 * An operator block: a sentence of field, comparison, value and value type.
 * The element keeps what it shows as its own state, taken from the stored
 * value when it is built; every change sends the whole condition.
 */
@localized()
@customElement('app-view-filter-rules-rule-predicate-type-operator')
export class AppViewFilterRulesRulePredicateTypeOperator extends FilterRulesPredicateElement {
  static override styles = [
    ...FilterRulesPredicateElement.styles,
    css`
      .sentence {
        display: flex;
        flex-wrap: wrap;
        align-items: center;
        gap: var(--ui-size-2);
      }
      .readonly {
        display: inline-block;
        padding: var(--ui-size-2) var(--ui-size-3);
        border-radius: var(--ui-border-radius);
        background: var(--filter-rules-block-border);
        font-style: italic;
        overflow-wrap: anywhere;
      }
    `,
  ];

  protected readonly predicateTypes: readonly PredicateKind[] = ['operator'];

  @state() private field: FilterField = DEFAULT_FIELD;
  @state() private type: Comparison = DEFAULT_COMPARISON;
  @state() private value: ShownValue;
  @state() private valueType: ValueType = 'string';
  /** A stored list operand: shown, never changed here. */
  private list: Operand | undefined;
  private built = false;

  override connectedCallback(): void {
    super.connectedCallback();
    if (this.built) return;
    this.built = true;
    const entry = this.entry;
    if (entry?.value.type !== 'operator') return;
    const { field, operator } = entry.value.condition;
    this.field = field ?? DEFAULT_FIELD;
    this.type = operator.type ?? DEFAULT_COMPARISON;
    this.valueType = operator.options.type ?? 'string';
    if (this.valueType === 'list') this.list = operator.options;
    else this.value = shownValueOf(operator.options);
  }

  private send() {
    const options = this.list ?? storedOperandOf(this.value, this.valueType);
    const condition: OperatorCondition = { field: this.field, operator: { type: this.type, options } };
    emit<UpdateDetail<{ condition: OperatorCondition }>>(this, 'update', { elementRef: this.elementRef, value: { condition } });
  }

  private onField(event: CustomEvent<SelectInputDetail>) {
    event.stopPropagation();
    this.field = fieldOf(event.detail.value);
    this.send();
  }

  private onComparison(event: CustomEvent<SelectInputDetail>) {
    event.stopPropagation();
    this.type = event.detail.value as Comparison;
    this.send();
  }

  private onValue(event: CustomEvent<InputChangeDetail>) {
    event.stopPropagation();
    this.value = event.detail.value;
    this.send();
  }

  private onValueType(event: CustomEvent<SelectInputDetail>) {
    event.stopPropagation();
    this.valueType = event.detail.value as ValueType;
    this.send();
  }

  private inputType() {
    switch (this.valueType) {
      case 'date_time':
        return 'datetime-local';
      case 'int':
      case 'float':
        return 'number';
      default:
        return 'text';
    }
  }

  private controls(): Record<string, TemplateResult> {
    return {
      field: html`<app-view-filter-rules-rule-select
        class="field"
        .value=${fieldValue(this.field)}
        .options=${fieldOptions()}
        @input=${this.onField}
      ></app-view-filter-rules-rule-select>`,
      comparison: html`<app-view-filter-rules-rule-select
        class="comparison"
        .value=${this.type}
        .options=${comparisonOptions()}
        @input=${this.onComparison}
      ></app-view-filter-rules-rule-select>`,
      value: this.list
        ? html`<span class="readonly value">${listText(this.list)}</span>`
        : html`<app-view-filter-rules-rule-input
            class="value"
            .type=${this.inputType()}
            .value=${inputTextOf(this.value, this.valueType)}
            @change=${this.onValue}
          ></app-view-filter-rules-rule-input>`,
      type: this.list
        ? html`<span class="readonly value-type">list</span>`
        : html`<app-view-filter-rules-rule-select
            class="value-type"
            .value=${this.valueType}
            .options=${valueTypeOptions()}
            @input=${this.onValueType}
          ></app-view-filter-rules-rule-select>`,
    };
  }

  protected renderContent(_entry: PredicateEntry) {
    const controls = this.controls();
    const [field, comparison, value, type] = ['field', 'comparison', 'value', 'type'].map(segmentMarker);
    const sentence = msg(str`${field} ${comparison} ${value} as ${type}`, {
      desc: 'An operator block: field, comparison, value and value type.',
    });
    return html`<div class="sentence">
      ${sentencePieces(sentence, Object.keys(controls)).map((piece) =>
        piece.type === 'control' ? controls[piece.name] : html`<span class="text">${piece.text}</span>`,
      )}
    </div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-rule-predicate-type-operator': AppViewFilterRulesRulePredicateTypeOperator;
  }
}
