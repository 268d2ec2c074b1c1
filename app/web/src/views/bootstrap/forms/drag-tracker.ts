// Files dragged over the window, seen from one drop zone: the shell reports
// drags for the whole window, the zone only cares while the pointer is over
// its own rectangle.

import type { DragDropEvent, DragDropPosition } from '../../../bridge/shell.js';

export type DropZoneEvent = { type: 'enter'; paths: string[] } | { type: 'leave' } | { type: 'drop'; paths: string[] };

export class DragTracker {
  private paths: string[] = [];
  private hovering = false;

  constructor(
    private readonly isInside: (position: DragDropPosition) => boolean,
    private readonly report: (event: DropZoneEvent) => void,
  ) {}

  handle(event: DragDropEvent): void {
    if (event.type === 'leave') {
      this.end();
      return;
    }
    if (event.type === 'enter') this.paths = event.paths;
    if (!this.isInside(event.position)) {
      this.end();
      return;
    }
    if (event.type === 'over' && !this.hovering) {
      this.hovering = true;
      this.report({ type: 'enter', paths: this.paths });
    } else if (event.type === 'drop') {
      this.hovering = false;
      this.report({ type: 'drop', paths: event.paths });
    }
  }

  private end() {
    if (!this.hovering) return;
    this.hovering = false;
    this.report({ type: 'leave' });
  }
}
