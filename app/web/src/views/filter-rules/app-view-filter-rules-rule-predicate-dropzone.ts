import { consume } from '@lit/context';
import { LitElement, css, html } from 'lit';
import { customElement, property, state } from 'lit/decorators.js';
import { required } from '../../framework/required.js';
import { borderBox, emit } from '../../ui/styles.js';
import { PREDICATE_ID_MEDIA_TYPE, filterRulesDragContext, type FilterRulesDragSession } from './filter-rules-contexts.js';
import { isRuleEntry, type AttachMode, type ParentRef, type PredicateRef } from './filter-rules-tree.js';

export interface AdoptDetail {
  fosterParentRef: ParentRef;
  orphanPredicateId: string;
  mode: AttachMode;
}

interface ChildBlock extends Element {
  elementRef?: PredicateRef;
}

/**
 * The content area of a rule, "and", "or" or "not": dropped blocks land here.
 * The innermost zone that takes a drag handles it; one that takes the kind
 * but not this block (beyond the limits) keeps the drag from its outer zones.
 */
@customElement('app-view-filter-rules-rule-predicate-dropzone')
export class AppViewFilterRulesRulePredicateDropzone extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        flex-direction: column;
        align-items: flex-start;
        gap: var(--ui-size-2);
        min-height: var(--ui-size-6);
        border-radius: var(--ui-border-radius);
        outline: 2px dashed transparent;
        outline-offset: 2px;
        transition: outline-color var(--ui-transition);
      }
      :host([over]) {
        outline-color: var(--filter-rules-block-text);
      }
      ::slotted(*) {
        max-width: 100%;
      }
    `,
  ];

  @required @property({ attribute: false }) parentRef!: ParentRef;
  @state() private over = false;

  @consume({ context: filterRulesDragContext })
  private session?: FilterRulesDragSession;

  constructor() {
    super();
    // Entering an element decides the drop as much as moving over it does:
    // the web view takes the answer to "drag enter" when the target changes.
    this.addEventListener('dragenter', (event) => this.onDragOver(event));
    this.addEventListener('dragover', (event) => this.onDragOver(event));
    this.addEventListener('dragleave', (event) => this.onDragLeave(event));
    this.addEventListener('drop', (event) => this.onDrop(event));
  }

  // A drag that ends anywhere leaves no zone marked.
  private readonly onDragEnd = () => (this.over = false);

  override connectedCallback(): void {
    super.connectedCallback();
    window.addEventListener('dragend', this.onDragEnd, true);
    window.addEventListener('drop', this.onDragEnd, true);
  }

  override disconnectedCallback(): void {
    window.removeEventListener('dragend', this.onDragEnd, true);
    window.removeEventListener('drop', this.onDragEnd, true);
    super.disconnectedCallback();
  }

  protected override updated(): void {
    this.toggleAttribute('over', this.over);
  }

  protected override render() {
    return html`<slot></slot>`;
  }

  /** Whether this zone's owner takes blocks at all: rules, "and", "or" and "not". */
  private get accepts(): boolean {
    const entry = this.parentRef?.registry.get(this.parentRef.id);
    if (!entry) return false;
    return isRuleEntry(entry) || entry.value.type !== 'operator';
  }

  private carriesBlock(event: DragEvent): boolean {
    return Boolean(event.dataTransfer?.types.includes(PREDICATE_ID_MEDIA_TYPE) || this.session?.dragged);
  }

  private modeAt(clientY: number): AttachMode {
    const entry = this.parentRef.deref();
    if (isRuleEntry(entry) || entry.value.type === 'not') return { mode: 'overwrite' };
    const children = [...this.children].filter((child): child is ChildBlock & { elementRef: PredicateRef } =>
      Boolean((child as ChildBlock).elementRef),
    );
    const before = children.find((child) => {
      const box = child.getBoundingClientRect();
      return box.top + box.height / 2 > clientY;
    });
    return before ? { mode: 'insertBefore', childRef: before.elementRef } : { mode: 'append' };
  }

  private onDragOver(event: DragEvent) {
    if (!this.accepts || !this.carriesBlock(event)) return;
    event.stopPropagation();
    const mode = this.modeAt(event.clientY);
    if (this.session?.dragged && !this.session.canDrop(this.parentRef, mode)) {
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
      this.over = false;
      return;
    }
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
    this.over = true;
  }

  private onDragLeave(event: DragEvent) {
    if (event.target === this) this.over = false;
  }

  private onDrop(event: DragEvent) {
    this.over = false;
    if (!this.accepts) return;
    const id = event.dataTransfer?.getData(PREDICATE_ID_MEDIA_TYPE) || this.session?.dragged?.id;
    // A drag without a block (a text, a file) is none of ours.
    if (!id) return;
    event.preventDefault();
    event.stopPropagation();
    emit<AdoptDetail>(this, 'adopt', {
      fosterParentRef: this.parentRef,
      orphanPredicateId: id,
      mode: this.modeAt(event.clientY),
    });
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules-rule-predicate-dropzone': AppViewFilterRulesRulePredicateDropzone;
  }
}
