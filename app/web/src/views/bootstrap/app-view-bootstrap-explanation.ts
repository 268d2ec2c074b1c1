import { localized, msg } from '@lit/localize';
import { LitElement, css, html, type TemplateResult } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { borderBox, emit } from '../../ui/styles.js';
import type { ExplanationButton } from './app-view-bootstrap-topbar.js';

export interface HighlightDetail {
  type: ExplanationButton | undefined;
}

/** One numbered step; pointing at it points at the button it talks about. */
@customElement('app-view-bootstrap-explanation-step')
export class AppViewBootstrapExplanationStep extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        gap: var(--ui-size-4);
        align-items: flex-start;
        padding: var(--ui-size-3);
        border-radius: var(--ui-border-radius-medium);
        outline: none;
      }
      :host(:hover),
      :host(:focus-visible) {
        background: var(--ui-color-surface);
      }
      /* The surface alone barely shows on a light page: the keyboard's place needs its ring. */
      :host(:focus-visible) {
        outline: var(--ui-border-width) solid var(--ui-color-primary-active);
        outline-offset: calc(-1 * var(--ui-border-width));
      }
      .number {
        flex: none;
        display: flex;
        align-items: center;
        justify-content: center;
        width: 2.5rem;
        height: 2.5rem;
        border: var(--ui-border-width) solid var(--ui-color-primary);
        border-radius: 50%;
        color: var(--ui-color-primary);
        font-weight: var(--ui-font-weight-bold);
      }
      :host([active]) .number {
        background: var(--ui-color-primary);
        color: var(--ui-color-primary-inverse);
      }
      h3 {
        margin: 0 0 var(--ui-size-1);
        color: var(--ui-color-heading);
        font-size: var(--ui-font-size);
      }
      p {
        margin: 0;
        color: var(--ui-color-muted);
      }
    `,
  ];

  @property({ type: Number }) number = 1;
  @property({ type: Boolean, reflect: true }) active = false;
  @property() highlights?: ExplanationButton;
  @property({ attribute: false }) heading: TemplateResult | string = '';
  @property({ attribute: false }) text = '';

  override connectedCallback(): void {
    super.connectedCallback();
    this.tabIndex = 0;
  }

  constructor() {
    super();
    const on = () => emit<HighlightDetail>(this, 'highlight', { type: this.highlights });
    const off = () => emit<HighlightDetail>(this, 'highlight', { type: undefined });
    this.addEventListener('pointerenter', on);
    this.addEventListener('focus', on);
    this.addEventListener('pointerleave', off);
    this.addEventListener('blur', off);
  }

  protected override render() {
    return html`<span class="number">${this.number}</span>
      <div>
        <h3>${this.heading}</h3>
        <p>${this.text}</p>
      </div>`;
  }
}

/** What to do first, shown while no source is configured. */
@localized()
@customElement('app-view-bootstrap-explanation')
export class AppViewBootstrapExplanation extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        flex-direction: column;
        align-items: center;
        justify-content: center;
        min-height: 60vh;
      }
      .steps {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-3);
        max-width: 40rem;
      }
      h2 {
        margin: 0 0 var(--ui-size-5);
        color: var(--ui-color-heading);
        font-size: var(--ui-font-size-heading);
        text-align: center;
      }
    `,
  ];

  protected override render() {
    return html`<h2>${msg('How to get started?')}</h2>
      <div class="steps">
        <app-view-bootstrap-explanation-step
          id="step-1"
          number="1"
          active
          highlights="configureDataSource"
          .heading=${msg('Configure Your Data Sources')}
          .text=${msg(
            'Add your email accounts via IMAP, import password manager exports, or connect your browser history using the "Configure Data Source" button.',
          )}
        ></app-view-bootstrap-explanation-step>
        <app-view-bootstrap-explanation-step
          id="step-2"
          number="2"
          highlights="discoverAccounts"
          .heading=${msg(html`Scan & Analyze`)}
          .text=${msg(
            'Click the "Discover Accounts" button to let our engine scan through your data sources, which identifies account-related content, and cross-references everything to build a comprehensive list.',
          )}
        ></app-view-bootstrap-explanation-step>
        <app-view-bootstrap-explanation-step
          id="step-3"
          number="3"
          .heading=${msg(html`Review & Manage`)}
          .text=${msg(
            'View all discovered accounts and verify them. Keep track of accounts you still need or view instructions on how to delete your account right away. You are always in control!',
          )}
        ></app-view-bootstrap-explanation-step>
      </div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-explanation': AppViewBootstrapExplanation;
    'app-view-bootstrap-explanation-step': AppViewBootstrapExplanationStep;
  }
}
