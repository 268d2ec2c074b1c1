// The base of the five page elements: it runs the page start and renders the
// page's view only once the start has finished.

import { ContextProvider } from '@lit/context';
import { LitElement, css, nothing, type TemplateResult } from 'lit';
import { state } from 'lit/decorators.js';
import {
  AppInitializationController,
  ColorSchemeDelegate,
  LocalizationDelegate,
  PreferencesDelegate,
} from './app-initialization.js';
import { localizationRuntimeContext, preferencesContext } from './contexts.js';
import { LocalizationRuntime } from './localization-runtime.js';
import { borderBox } from '../ui/styles.js';
import '../ui/kit.js';

const LOCALE_STATUS_EVENT = 'lit-localize-status';

export abstract class AppElement extends LitElement {
  protected readonly localizationRuntime = new LocalizationRuntime();
  protected readonly preferencesProvider = new ContextProvider(this, { context: preferencesContext });
  protected readonly localizationRuntimeProvider = new ContextProvider(this, {
    context: localizationRuntimeContext,
    initialValue: this.localizationRuntime,
  });
  protected readonly appInitializationController = new AppInitializationController(this, [
    new ColorSchemeDelegate(),
    new PreferencesDelegate(this.preferencesProvider, new LocalizationDelegate(this.localizationRuntime)),
  ]);

  @state() private started = false;

  constructor() {
    super();
    this.appInitializationController.initialization.then(
      () => (this.started = true),
      // The page stays empty: without preferences or language it cannot
      // show anything sound.
      (error: unknown) => console.error('The page could not start:', error),
    );
  }

  // Elements that format numbers, dates or lists follow a change of
  // language through the runtime, so its consumers are told of every switch.
  private readonly onLocaleStatus = (event: Event) => {
    if ((event as CustomEvent<{ status: string }>).detail.status === 'ready') {
      this.localizationRuntimeProvider.setValue(this.localizationRuntime, true);
    }
  };

  override connectedCallback(): void {
    super.connectedCallback();
    window.addEventListener(LOCALE_STATUS_EVENT, this.onLocaleStatus);
  }

  override disconnectedCallback(): void {
    window.removeEventListener(LOCALE_STATUS_EVENT, this.onLocaleStatus);
    super.disconnectedCallback();
  }

  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
        height: 100%;
      }
    `,
  ];

  protected override render(): TemplateResult | typeof nothing {
    return this.started ? this.renderEntrypoint() : nothing;
  }

  /** The page's view; called only after the page start has finished. */
  protected abstract renderEntrypoint(): TemplateResult;
}
