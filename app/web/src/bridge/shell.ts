// The typed client of the script bridge that the desktop shell injects into
// every page it serves (`window.vantoryShell`). Nothing else in the pages
// touches the bridge; commands go through `commands.ts`.

export interface ShellChannel {
  readonly id: number;
  toJSON(): { __channel: number };
}

export type Unlisten = () => Promise<void>;

interface VantoryShellBridge {
  invoke(command: string, args?: object): Promise<unknown>;
  channel(onmessage: (message: unknown) => void): ShellChannel;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    vantoryShell?: VantoryShellBridge;
  }
}

/** The bridge is missing only when a page is opened outside the shell. */
export class ShellUnavailableError extends Error {
  override readonly name = 'ShellUnavailableError';
  constructor() {
    super('The desktop shell is not available to this page.');
  }
}

function bridge(): VantoryShellBridge {
  const shell = globalThis.window?.vantoryShell;
  if (!shell) {
    throw new ShellUnavailableError();
  }
  return shell;
}

/**
 * Calls a command with one argument object. Rejects with the rejection value
 * exactly as the command gave it (a text for most commands, a
 * {"type","details"} object for a few).
 */
export function invoke<T>(command: string, args?: object): Promise<T> {
  try {
    return bridge().invoke(command, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** A channel to pass as a command argument; every message calls `onMessage`, in order. */
export function channel<T>(onMessage: (message: T) => void): ShellChannel {
  return bridge().channel(onMessage as (message: unknown) => void);
}

/** Subscribes to an event of this window; resolves with the function that ends it. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return bridge().listen(event, handler as (payload: unknown) => void);
}

export type DialogKind = 'info' | 'warning' | 'error';

export interface ConfirmOptions {
  title?: string;
  okLabel?: string;
  cancelLabel?: string;
  kind?: DialogKind;
}

/** The shell's confirmation dialog: true when the user chose OK. */
export async function confirm(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  return (await confirmChoice(message, options)) === true;
}

/**
 * The shell's confirmation dialog: true for OK, false for Cancel, null when
 * it was closed without choosing (Escape, its close button).
 */
export function confirmChoice(message: string, options: ConfirmOptions = {}): Promise<boolean | null> {
  return invoke<boolean | null>('plugin:dialog|confirm', { message, ...options });
}

export interface MessageOptions {
  title?: string;
  okLabel?: string;
  kind?: DialogKind;
}

/** The shell's message dialog. */
export function message(text: string, options: MessageOptions = {}): Promise<void> {
  return invoke<void>('plugin:dialog|message', { message: text, ...options });
}

/** Closes the calling window. */
export function destroyWindow(): Promise<void> {
  return invoke<void>('plugin:window|destroy');
}

export const CLOSE_REQUESTED_EVENT = 'vantory://close-requested';
export const DRAG_DROP_EVENT = 'vantory://drag-drop';

export interface DragDropPosition {
  x: number;
  y: number;
}

/** Files dragged over or dropped onto a window with native file drop on. */
export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: DragDropPosition }
  | { type: 'over'; position: DragDropPosition }
  | { type: 'drop'; paths: string[]; position: DragDropPosition }
  | { type: 'leave' };

export function onDragDrop(handler: (event: DragDropEvent) => void): Promise<Unlisten> {
  return listen<DragDropEvent>(DRAG_DROP_EVENT, handler);
}

/**
 * Tells the shell that the page keeps its window after a close request, so
 * that a window waiting for this one to close (closing the main window closes
 * the others first) stays open too.
 */
export function refuseClose(): Promise<void> {
  return invoke<void>('plugin:window|refuse-close');
}

/**
 * Subscribes the page to its own window's close request. The handler may veto
 * the close by answering false; otherwise the window is destroyed. While a
 * page listens, the shell holds every close back until the page decides.
 */
export function onCloseRequested(handler: () => boolean | void | Promise<boolean | void>): Promise<Unlisten> {
  return listen<null>(CLOSE_REQUESTED_EVENT, async () => {
    let close = true;
    try {
      close = (await handler()) !== false;
    } finally {
      if (close) {
        await destroyWindow();
      } else {
        await refuseClose();
      }
    }
  });
}
