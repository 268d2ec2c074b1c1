import { localized, msg, str } from '@lit/localize';
import { LitElement, css, html, nothing } from 'lit';
import { customElement, query, state } from 'lit/decorators.js';
import { getFilterRuleLimits, getFilterRules, setFilterRules, type FilterRuleJson } from '../../bridge/commands.js';
import { confirm, onCloseRequested, type Unlisten } from '../../bridge/shell.js';
import { renderAppError } from '../../errors/app-error.js';
import { localizationRuntimeContext } from '../../framework/contexts.js';
import type { LocalizationRuntime } from '../../framework/localization-runtime.js';
import { consumeRequired } from '../../framework/required.js';
import { borderBox } from '../../ui/styles.js';
import { FilterRulesAutosave, type FilterRulesUpdate } from './filter-rules-autosave.js';
import { FilterRulesSaveError } from './filter-rules-save-error.js';
import type { FilterRuleLimits, RuleJson } from './filter-rules-tree.js';
import type { AppViewFilterRulesTree } from './app-view-filter-rules-tree.js';
import '../../app/app-layout-with-title.js';
import '../../errors/app-error.js';
import '../../framework/app-loader.js';
import '../../ui/ui-button.js';
import './app-view-filter-rules-tree.js';

type LoadState =
  | { status: 'loading' }
  | { status: 'failed' }
  | { status: 'editing'; limits: FilterRuleLimits; rules: RuleJson[] };

/**
 * The filter-rules window: loads the limits and the rules, shows the editor,
 * saves every burst of changes one save after the other, and asks before
 * closing with incomplete rules.
 */
@localized()
@customElement('app-view-filter-rules')
export class AppViewFilterRules extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      app-loader {
        height: 80vh;
        width: 100%;
      }
      app-error {
        margin-bottom: var(--ui-size-4);
      }
    `,
  ];

  @state() private load: LoadState = { status: 'loading' };
  @state() private rulesCount = 0;
  @state() private saveError: FilterRulesSaveError | undefined;

  @query('app-view-filter-rules-tree') private tree?: AppViewFilterRulesTree;

  private readonly autosave = new FilterRulesAutosave(
    (rules) => setFilterRules(rules as unknown as FilterRuleJson[]),
    (failure) => {
      if (failure !== undefined) console.error('The filter rules could not be saved:', failure);
      this.saveError = failure === undefined ? undefined : new FilterRulesSaveError(failure);
    },
  );
  private unlistenClose: Promise<Unlisten | undefined> | undefined;
  private started = false;
  @consumeRequired(localizationRuntimeContext)
  readonly localizationRuntime!: LocalizationRuntime;

  override connectedCallback(): void {
    super.connectedCallback();
    this.unlistenClose = onCloseRequested(() => this.onCloseRequest()).catch((error: unknown) => {
      console.error('The window cannot ask before it closes:', error);
      return undefined;
    });
    if (!this.started) {
      this.started = true;
      void this.start();
    }
  }

  override disconnectedCallback(): void {
    const unlisten = this.unlistenClose;
    this.unlistenClose = undefined;
    void unlisten?.then((stop) => stop?.());
    super.disconnectedCallback();
  }

  private async start() {
    try {
      const limits = await getFilterRuleLimits();
      const rules = (await getFilterRules()) as unknown as RuleJson[];
      this.autosave.loadedRules(rules);
      this.load = { status: 'editing', limits, rules };
      this.rulesCount = rules.length;
    } catch (error) {
      console.error('The filter rules could not be loaded:', error);
      this.load = { status: 'failed' };
    }
  }

  private get canCreate(): boolean {
    return this.load.status === 'editing' && this.rulesCount < this.load.limits.maxRules;
  }

  private onCreate() {
    const tree = this.tree;
    if (!tree || !this.canCreate) return;
    tree.createRule();
    this.rulesCount = tree.state.rulesCount;
  }

  private onTreeUpdate(event: CustomEvent<FilterRulesUpdate>) {
    event.stopPropagation();
    this.rulesCount = event.detail.rulesCount;
    void this.autosave.update(event.detail);
  }

  /** Answers whether the window may close. */
  private async onCloseRequest(): Promise<boolean> {
    const tree = this.tree;
    if (this.load.status !== 'editing' || !tree) return true;
    const { validRules, rulesCount } = tree.state;
    const incomplete = rulesCount - validRules.length;
    if (incomplete > 0) {
      const count = this.localizationRuntime.formatNumber(incomplete, 'standard');
      const message =
        incomplete === 1
          ? msg('You have one incomplete filter rule. Are you sure you want to close the window and discard these?')
          : msg(str`You have ${count} incomplete filter rules. Are you sure you want to close the window and discard these?`);
      let discard = false;
      try {
        discard = await confirm(message, { title: msg('Incomplete Filter Rules'), okLabel: msg('Ok'), cancelLabel: msg('Cancel') });
      } catch (error) {
        console.error('The confirmation could not be shown:', error);
      }
      if (!discard) return false;
    }
    // The last change is saved now rather than half a second later, after
    // every save already on its way.
    tree.cancelPendingUpdate();
    const saved = await this.autosave.flush(tree.state.validRules);
    // With nothing to discard the window closes even when that save failed:
    // its error is shown, and a window that can never close helps nobody.
    // Discarding rules the user agreed to discard, it waits for a save that
    // keeps the others.
    return saved || incomplete === 0;
  }

  protected override render() {
    return html`<app-layout-with-title>
      <span slot="title">${msg('Filter Rules')}</span>
      <span slot="subtitle">${msg('Manage your filter rules to precisely control what data is processed by Vantory.')}</span>
      <ui-button slot="action" id="create" ?disabled=${!this.canCreate} @click=${this.onCreate}>${msg('Create Rule')}</ui-button>
      ${this.renderContent()}
    </app-layout-with-title>`;
  }

  private renderContent() {
    switch (this.load.status) {
      case 'loading':
        return html`<app-loader animation="vantory"></app-loader>`;
      case 'failed':
        return nothing;
      case 'editing':
        return html`${renderAppError(this.saveError)}
          <app-view-filter-rules-tree
            .limits=${this.load.limits}
            .initialRules=${this.load.rules}
            @update=${this.onTreeUpdate}
          ></app-view-filter-rules-tree>`;
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-filter-rules': AppViewFilterRules;
  }
}
