// The little of a browser that the localisation runtime touches: it reports
// switches as events on `window` and sets the document's language.
const target = new EventTarget();
const globals = globalThis as unknown as Record<string, unknown>;
globals.window ??= Object.assign(target, { vantoryShell: undefined });
globals.document ??= { documentElement: { lang: 'en' } };

export {};
