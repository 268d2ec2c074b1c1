import { html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { AppElement } from '../framework/app-element.js';
import { DeferController } from '../framework/timers.js';
import { discoverAccounts } from '../errors/page-commands.js';
import { MainFlow } from '../views/main/main-flow.js';
import { serviceNamesIn } from '../views/discovery/app-view-discovery-grid.js';
import { discoveryResults } from '../views/discovery/discovery-model.js';
import type { DiscoverDetail } from '../views/bootstrap/app-view-bootstrap.js';
import type { AppViewProgress } from '../views/progress/app-view-progress.js';
import '../views/bootstrap/app-view-bootstrap.js';
import '../views/discovery/app-view-discovery.js';
import '../views/progress/app-view-progress.js';

/** The main window: configure sources, follow a discovery, browse its result. */
@customElement('vantory-main')
export class VantoryMain extends AppElement {
  private readonly deferController = new DeferController(this);
  private readonly flow = new MainFlow({
    discover: discoverAccounts,
    prepare: (discovery) => {
      discoveryResults(discovery, this.preferencesProvider.value?.minimumConfidence ?? 0, serviceNamesIn(this.localizationRuntime));
    },
    defer: (callback, delayMs) => this.deferController.defer(callback, delayMs),
    progressView: () => this.renderRoot.querySelector<AppViewProgress>('app-view-progress') ?? undefined,
    stateChanged: () => this.requestUpdate(),
  });

  protected override renderEntrypoint() {
    return html`<ui-layout @discover=${this.onDiscover} @reset=${this.onReset}>${this.renderView()}</ui-layout>`;
  }

  private renderView() {
    const state = this.flow.state;
    switch (state.type) {
      case 'bootstrap':
        return html`<app-view-bootstrap></app-view-bootstrap>`;
      case 'progress':
        return html`<app-view-progress .progress=${state.progress}></app-view-progress>`;
      case 'discovery':
        return html`<app-view-discovery .discovery=${state.discovery}></app-view-discovery>`;
    }
  }

  private onDiscover(event: CustomEvent<DiscoverDetail>) {
    event.stopPropagation();
    if (event.detail?.sources) this.flow.discover(event.detail.sources);
  }

  private onReset(event: Event) {
    event.stopPropagation();
    this.flow.reset();
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'vantory-main': VantoryMain;
  }
}
