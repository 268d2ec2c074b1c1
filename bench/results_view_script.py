"""What the page benchmarks run in the main page before their own measure:
where the results view and its card grid are, a frame, whether any element
still has an update pending, and the marks of a discovery call at the
bridge."""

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

// The bridge's own DOM events: the discovery call as it leaves the page
// (marks.call) and its reply once the bridge has read it (marks.answer; the
// bridge's listener runs before this one).
function markDiscoveryCall() {
  const marks = {};
  let callId;
  document.addEventListener('vantory-shell-call', (event) => {
    const [id, text] = JSON.parse(event.detail);
    if (JSON.parse(text).command === 'vantory_discover') [callId, marks.call] = [id, performance.now()];
  });
  document.addEventListener('vantory-shell-reply', (event) => {
    if (callId !== undefined && event.detail.startsWith(`[${callId},`)) marks.answer = performance.now();
  });
  return marks;
}
"""
