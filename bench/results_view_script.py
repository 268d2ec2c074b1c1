"""What the page benchmarks run in the main page before their own measure:
where the results view and its card grid are, a frame, and whether any
element still has an update pending."""

RESULTS_VIEW = """
const shadow = (element, selector) => element?.shadowRoot?.querySelector(selector) ?? null;
const page = () => document.querySelector('vantory-main');
const layout = () => shadow(page(), 'ui-layout');
const view = () => shadow(page(), 'app-view-discovery');
const cardGrid = () => shadow(shadow(view(), 'app-view-discovery-grid'), 'app-card-grid');
const cardCount = () => cardGrid()?.shadowRoot?.querySelectorAll('app-view-discovery-element-card').length ?? 0;
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const round = (value) => +value.toFixed(1);

function updatePending(root) {
  for (const element of root.querySelectorAll('*')) {
    if (element.isUpdatePending || (element.shadowRoot && updatePending(element.shadowRoot))) return true;
  }
  return false;
}
"""
