// What the three block elements share: the entry they show, their depth, the
// limits, their own completeness, and dragging by the label.
import { consume } from '@lit/context';
import { LitElement, css, html, nothing, type PropertyValues, type TemplateResult } from 'lit';
import { property, state } from 'lit/decorators.js';
import { ElementError, consumeRequired, required } from '../../framework/required.js';
import { borderBox } from '../../ui/styles.js';
import {
  PREDICATE_ID_MEDIA_TYPE,
  filterRulesDragContext,
  filterRulesLimitsContext,
  type FilterRulesDragSession,
} from './filter-rules-contexts.js';
import { blockKindLabel } from './filter-rules-labels.js';
import {
  isBlockSelfComplete,
  type FilterRuleLimits,
  type PredicateEntry,
  type PredicateKind,
  type PredicateRef,
} from './filter-rules-tree.js';
import { RefController } from './ref-controller.js';
import './app-view-filter-rules-rule-block.js';
import './app-view-filter-rules-rule-delete.js';
import './app-view-filter-rules-rule-predicate-dropzone.js';

export abstract class FilterRulesPredicateElement extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        max-width: 100%;
        transition: opacity var(--ui-transition);
      }
      :host([dragging]) {
        opacity: 0.5;
      }
      :host([dragging]) .content {
        pointer-events: none;
      }
      .handle {
        display: flex;
        align-items: center;
        gap: var(--ui-size-2);
        cursor: grab;
        user-select: none;
      }
    `,
  ];

  @required @property({ attribute: false }) elementRef!: PredicateRef;
  @property({ type: Number, reflect: true }) depth = 1;

  @consumeRequired(filterRulesLimitsContext)
  readonly limits!: FilterRuleLimits;

  @consume({ context: filterRulesDragContext })
  protected session?: FilterRulesDragSession;

  protected readonly refController = new RefController(this, () => this.elementRef);

  @state() protected isDraggingEnabled = false;
  @state() protected isBeingDragged = false;

  /** The kinds this element shows. */
  protected abstract readonly predicateTypes: readonly PredicateKind[];

  /** The block's entry; undefined once it is gone. */
  protected get entry(): PredicateEntry | undefined {
    const entry = this.refController.value;
    if (entry && !this.predicateTypes.includes(entry.value.type)) {
      throw new ElementError(
        `<${this.localName}> expects a block of the kind ${this.predicateTypes.join(' or ')}, not ${entry.value.type}.`,
      );
    }
    return entry;
  }

  get supportsAdoption(): boolean {
    return !this.predicateTypes.includes('operator');
  }

  protected get labelText(): string {
    return this.entry ? blockKindLabel(this.entry.value.type) : '';
  }

  protected get isInvalid(): boolean {
    return this.entry ? !isBlockSelfComplete(this.entry) : false;
  }

  constructor() {
    super();
    this.addEventListener('dragstart', (event) => this.onDragStart(event));
    this.addEventListener('dragend', (event) => this.onDragEnd(event));
  }

  private readonly onPointerRelease = () => (this.isDraggingEnabled = false);

  override connectedCallback(): void {
    super.connectedCallback();
    window.addEventListener('mouseup', this.onPointerRelease);
  }

  override disconnectedCallback(): void {
    window.removeEventListener('mouseup', this.onPointerRelease);
    if (this.session?.dragged?.id === this.elementRef?.id) this.session!.dragged = undefined;
    super.disconnectedCallback();
  }

  protected override updated(changed: PropertyValues<this>): void {
    super.updated(changed);
    this.draggable = this.isDraggingEnabled;
    this.toggleAttribute('dragging', this.isBeingDragged);
  }

  private onDragStart(event: DragEvent) {
    // Only the block the drag began on: the event passes its outer blocks too.
    if (event.composedPath()[0] !== this) return;
    event.stopPropagation();
    event.dataTransfer?.setData(PREDICATE_ID_MEDIA_TYPE, this.elementRef.id);
    if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
    if (this.session) this.session.dragged = this.elementRef;
    this.isBeingDragged = true;
  }

  private onDragEnd(event: DragEvent) {
    if (event.composedPath()[0] !== this) return;
    this.isBeingDragged = false;
    this.isDraggingEnabled = false;
    if (this.session?.dragged?.id === this.elementRef.id) this.session.dragged = undefined;
  }

  /** The label: pressing it makes the block draggable, with the delete button at its end. */
  protected renderLabel(): TemplateResult {
    return html`<span slot="label" class="handle" @mousedown=${() => (this.isDraggingEnabled = true)}>
      <span>${this.labelText}</span>
      <app-view-filter-rules-rule-delete .elementRef=${this.elementRef}></app-view-filter-rules-rule-delete>
    </span>`;
  }

  protected override render() {
    const entry = this.entry;
    if (!entry) return nothing;
    return html`<app-view-filter-rules-rule-block type=${entry.value.type} ?invalid=${this.isInvalid}>
      ${this.renderLabel()}
      <div class="content">${this.renderContent(entry)}</div>
    </app-view-filter-rules-rule-block>`;
  }

  protected abstract renderContent(entry: PredicateEntry): TemplateResult | typeof nothing;
}
