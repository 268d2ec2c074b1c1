// Holds every close back and counts the requests; the test decides.
window.closeRequests = 0;
const ready = window.vantoryShell.listen('vantory://close-requested', () => { window.closeRequests += 1; });
window.pageReady = () => ready.then(() => true);
