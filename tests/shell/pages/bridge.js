// Listens to the test event from the start and keeps what arrives, so the
// test can compare it with what it sent.
window.received = { events: [], channel: [], closeRequests: 0, frame: null };
window.addEventListener('message', (e) => { window.received.frame = e.data; });
const ready = (async () => {
  await window.vantoryShell.listen('test://event', (payload) => window.received.events.push(payload));
  await window.vantoryShell.listen('vantory://drag-drop', (payload) => window.received.events.push(payload));
  document.getElementById('state').textContent = 'ready';
})();
window.pageReady = () => ready.then(() => true);

// A real click (WebDriver) calls a command.
document.getElementById('call').addEventListener('click', async () => {
  const answer = await window.vantoryShell.invoke('record', { from: 'button' });
  document.getElementById('state').textContent = `clicked: ${answer}`;
});
