// A page that decides on its window's close through the framework's
// onCloseRequested: the test sets window.allowClose.
import { html } from 'lit';
import { customElement } from 'lit/decorators.js';
import { onCloseRequested } from '../../../app/web/src/bridge/shell.js';
import { AppElement } from '../../../app/web/src/framework/app-element.js';

declare global {
  interface Window {
    allowClose: boolean;
    closeRequests: number;
    closeListening: Promise<unknown>;
  }
}

window.allowClose = false;
window.closeRequests = 0;
window.closeListening = onCloseRequested(async () => {
  window.closeRequests += 1;
  // The decision may take a while, as a save before closing does.
  await new Promise((resolve) => setTimeout(resolve, 50));
  return window.allowClose;
});

@customElement('test-veto')
export class TestVeto extends AppElement {
  protected override renderEntrypoint() {
    return html`<ui-layout><p>Closes only when allowed.</p></ui-layout>`;
  }
}
