import { LitElement, css, html, type TemplateResult } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { localized } from '@lit/localize';
import type { AccountSliceMeta } from '../../bridge/commands.js';
import { borderBox } from '../../ui/styles.js';
import { buildSourceTree, type SourceTreeNode } from './source-tree.js';
import '../../ui/ui-icon.js';

/** Where values came from: collapsible by source and group, closed at first. */
@localized()
@customElement('app-view-discovery-source-tree')
export class AppViewDiscoverySourceTree extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        font-size: var(--ui-font-size-small);
        color: var(--ui-color-text);
      }
      details > .children {
        margin-left: calc(0.5em - var(--ui-border-width) / 2);
        padding-left: var(--ui-size-3);
        border-left: var(--ui-border-width) solid var(--ui-color-border);
      }
      summary {
        display: flex;
        align-items: center;
        gap: var(--ui-size-1);
        list-style: none;
        cursor: pointer;
      }
      summary::-webkit-details-marker {
        display: none;
      }
      summary::marker {
        content: '';
      }
      summary ui-icon {
        width: 1em;
        height: 1em;
        color: var(--ui-color-muted);
      }
      details[open] > summary .closed,
      details:not([open]) > summary .open {
        display: none;
      }
      .leaf {
        overflow-wrap: anywhere;
      }
    `,
  ];

  @property({ attribute: false }) metas: readonly AccountSliceMeta[] = [];

  private renderNode(node: SourceTreeNode): TemplateResult {
    if (node.children.length === 0) return html`<div class="leaf">${node.text.render()}</div>`;
    return html`<details>
      <summary>
        <ui-icon class="closed" name="folder"></ui-icon><ui-icon class="open" name="folderOpen"></ui-icon>
        <span>${node.text.render()}</span>
      </summary>
      <div class="children">${node.children.map((child) => this.renderNode(child))}</div>
    </details>`;
  }

  protected override render() {
    return html`${buildSourceTree(this.metas).map((node) => this.renderNode(node))}`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-discovery-source-tree': AppViewDiscoverySourceTree;
  }
}
