// A frame of another origin (sandboxed, so its origin is opaque) tries every
// way to reach the shell and tells its parent what it found.
(async () => {
  const report = { handler: false, parentShell: false, parentEvent: false, ownShell: !!window.vantoryShell };
  try {
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vantory;
    if (handler) {
      report.handler = true;
      await handler.postMessage(JSON.stringify({ command: 'record', args: { from: 'frame-handler' } }));
    }
  } catch (e) { report.handlerError = String(e); }
  try {
    await window.parent.vantoryShell.invoke('record', { from: 'frame-parent-shell' });
    report.parentShell = true;
  } catch (e) { report.parentShellError = String(e); }
  try {
    window.parent.document.dispatchEvent(new CustomEvent('vantory-shell-call',
        { detail: JSON.stringify([999, JSON.stringify({ command: 'record', args: { from: 'frame-event' } })]) }));
    report.parentEvent = true;
  } catch (e) { report.parentEventError = String(e); }
  window.parent.postMessage(report, '*');
})();
