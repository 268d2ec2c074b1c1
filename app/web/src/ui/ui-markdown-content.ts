import { LitElement, css, html } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { unsafeHTML } from 'lit/directives/unsafe-html.js';
import { linkTarget, renderMarkdown } from './markdown.js';
import { borderBox, emit } from './styles.js';

export interface LinkDetail {
  href: string;
}

/** Shows Markdown; a link click never navigates but is reported as "link". */
@customElement('ui-markdown-content')
export class UiMarkdownContent extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        overflow-wrap: anywhere;
      }
      :first-child {
        margin-top: 0;
      }
      :last-child {
        margin-bottom: 0;
      }
      p,
      ul,
      ol,
      pre,
      blockquote {
        margin: 0 0 var(--ui-size-2);
      }
      h1,
      h2,
      h3,
      h4,
      h5,
      h6 {
        margin: var(--ui-size-3) 0 var(--ui-size-2);
        color: var(--ui-color-heading);
        line-height: 1.25;
      }
      h1 {
        font-size: var(--ui-font-size-heading);
      }
      h2 {
        font-size: calc(var(--ui-font-size) * 1.35);
      }
      h3,
      h4,
      h5,
      h6 {
        font-size: var(--ui-font-size);
      }
      ul,
      ol {
        padding-left: var(--ui-size-5);
      }
      code,
      pre {
        font-family: var(--ui-font-family-monospace);
        font-size: var(--ui-font-size-small);
      }
      pre {
        padding: var(--ui-size-2);
        border-radius: var(--ui-border-radius);
        background: var(--ui-color-surface-active);
        white-space: pre-wrap;
      }
      a {
        color: var(--ui-color-primary);
        cursor: pointer;
      }
      a:hover,
      a:focus-visible {
        color: var(--ui-color-primary-active);
      }
    `,
  ];

  @property({ attribute: false }) content = '';

  protected override render() {
    return html`<div @click=${this.onClick}>${unsafeHTML(renderMarkdown(this.content))}</div>`;
  }

  private onClick(event: MouseEvent) {
    const link = event.composedPath().find((node): node is HTMLAnchorElement => node instanceof HTMLAnchorElement);
    if (!link) return;
    event.preventDefault();
    const href = linkTarget(link.getAttribute('href'));
    if (href) emit<LinkDetail>(this, 'link', { href });
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-markdown-content': UiMarkdownContent;
  }
}
