import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { borderBox } from '../../ui/styles.js';

export type BlockType = 'rule' | 'and' | 'or' | 'not' | 'operator';

/**
 * The coloured frame of a rule or block: its label above its content, or
 * beside it on wider windows (a rule keeps its label above). The colours are
 * handed on to the controls inside as custom properties.
 */
@customElement('app-view-filter-rules-rule-block')
export class AppViewFilterRulesRuleBlock extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        --filter-rules-block-text: var(--ui-color-primary-inverse);
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-2);
        padding: var(--ui-size-2) var(--ui-size-3);
        border: var(--ui-border-width) solid var(--filter-rules-block-border);
        border-radius: var(--ui-border-radius-medium);
        background: var(--filter-rules-block-background);
        color: var(--filter-rules-block-text);
      }
      :host([type='rule']) {
        --filter-rules-block-background: #2980b9;
        --filter-rules-block-border: #17557f;
        padding: var(--ui-size-3) var(--ui-size-4);
      }
      :host([type='and']) {
        --filter-rules-block-background: #8e44ad;
        --filter-rules-block-border: #6c2f91;
      }
      :host([type='or']) {
        --filter-rules-block-background: #f1c40f;
        --filter-rules-block-border: #c1a30b;
      }
      :host([type='not']) {
        --filter-rules-block-background: #e74c3c;
        --filter-rules-block-border: #b42e2a;
      }
      :host([type='operator']) {
        --filter-rules-block-background: #16a085;
        --filter-rules-block-border: #117460;
      }
      :host([invalid]) {
        --filter-rules-block-background: var(--ui-color-secondary);
        --filter-rules-block-border: var(--ui-color-secondary-active);
        --filter-rules-block-text: var(--ui-color-secondary-inverse);
      }
      .label {
        display: flex;
        flex-wrap: wrap;
        align-items: center;
        gap: var(--ui-size-2);
        font-size: var(--ui-font-size-small);
        font-weight: var(--ui-font-weight-bold);
        text-transform: uppercase;
      }
      :host([type='rule']) .label {
        font-size: var(--ui-font-size);
        text-transform: none;
      }
      .content {
        flex: 1 1 auto;
        min-width: 0;
      }
      @media (min-width: 768px) {
        :host(:not([type='rule'])) {
          flex-direction: row;
          align-items: flex-start;
        }
        :host(:not([type='rule'])) .label {
          flex: none;
          padding-top: var(--ui-size-2);
        }
      }
    `,
  ];

  @property({ reflect: true }) type: BlockType = 'rule';
  @property({ type: Boolean, reflect: true }) invalid = false;

  protected override render() {
    return html`<div class="label" part="label"><slot name="label"></slot></div>
      <div class="content" part="content"><slot></slot></div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-rule-block': AppViewFilterRulesRuleBlock;
  }
}
