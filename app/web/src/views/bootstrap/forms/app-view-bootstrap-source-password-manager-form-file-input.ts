import { localized, msg } from '@lit/localize';
import { LitElement, css, html } from 'lit';
import { customElement, property, query, state } from 'lit/decorators.js';
import { detectExportFile, selectExportFiles, type ExportFile } from '../../../bridge/commands.js';
import { onDragDrop, type DragDropPosition, type Unlisten } from '../../../bridge/shell.js';
import { renderAppError } from '../../../errors/app-error.js';
import { toPageError, withPageError, type PageError } from '../../../errors/page-error.js';
import { EXPORT_FILE_EXTENSIONS, EXPORT_FILE_FORMATS, exportFormatName } from '../../../sources/source-texts.js';
import { borderBox, emit } from '../../../ui/styles.js';
import { DragTracker, type DropZoneEvent } from './drag-tracker.js';
import '../../../errors/app-error.js';
import '../../../framework/app-loader.js';

export interface FilesDetail {
  /** Chosen or dropped files with their recognition, in order. */
  files: Array<[string, ExportFile | null]>;
}

/** The zone that files are dropped on; it is also the button that opens the file chooser. */
@customElement('app-view-bootstrap-source-password-manager-form-drop-zone')
export class AppViewBootstrapSourcePasswordManagerFormDropZone extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: block;
      }
      button {
        display: flex;
        align-items: center;
        justify-content: center;
        width: 100%;
        min-height: 8rem;
        padding: var(--ui-size-4);
        border: var(--ui-border-width) dashed var(--ui-color-border);
        border-radius: var(--ui-border-radius-medium);
        background: var(--ui-color-surface-secondary);
        color: var(--ui-color-muted);
        font: inherit;
        text-align: center;
        cursor: pointer;
        transition: border-color var(--ui-transition), background-color var(--ui-transition);
      }
      button:hover,
      button:focus-visible,
      :host([dragging]) button {
        border-color: var(--ui-color-primary);
        color: var(--ui-color-primary);
      }
      :host([dragging]) button {
        background: var(--ui-color-surface-active);
      }
    `,
  ];

  @property({ type: Boolean, reflect: true }) dragging = false;
  @property() text = '';

  protected override render() {
    return html`<button type="button" id="drop-zone">${this.text}</button>`;
  }
}

/**
 * Choosing export files: by the file chooser, or by dropping them on the
 * zone. Both recognise each file's format; a failure leaves the chosen files
 * as they were.
 */
@localized()
@customElement('app-view-bootstrap-source-password-manager-form-file-input')
export class AppViewBootstrapSourcePasswordManagerFormFileInput extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: flex;
        flex-direction: column;
        gap: var(--ui-size-3);
      }
      app-loader {
        height: 8rem;
      }
    `,
  ];

  /** Editing: one file replaces the source's file. */
  @property({ type: Boolean }) editing = false;
  @property({ type: Boolean }) disabled = false;

  @state() private busy = false;
  @state() private dragging = false;
  @state() private error?: PageError;
  @state() private subscriptionError?: PageError;
  @query('app-view-bootstrap-source-password-manager-form-drop-zone') private zone?: HTMLElement;

  private unlisten?: Promise<Unlisten | undefined>;
  private detection = 0;
  private readonly tracker = new DragTracker(
    (position) => this.isOverZone(position),
    (event) => this.onZoneEvent(event),
  );

  override connectedCallback(): void {
    super.connectedCallback();
    this.unlisten = onDragDrop((event) => this.tracker.handle(event)).catch((error: unknown) => {
      this.subscriptionError = toPageError(undefined, error);
      return undefined;
    });
  }

  override disconnectedCallback(): void {
    void this.unlisten?.then((unlisten) => unlisten?.());
    this.unlisten = undefined;
    this.detection++;
    super.disconnectedCallback();
  }

  private isOverZone({ x, y }: DragDropPosition): boolean {
    const box = this.zone?.getBoundingClientRect();
    return box !== undefined && x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
  }

  private onZoneEvent(event: DropZoneEvent) {
    if (this.disabled || this.busy) return;
    switch (event.type) {
      case 'enter':
        this.dragging = true;
        break;
      case 'leave':
        this.dragging = false;
        break;
      case 'drop':
        this.dragging = false;
        void this.detect(event.paths);
        break;
    }
  }

  private zoneText(): string {
    if (this.dragging) return msg('Drop to select!');
    return this.editing
      ? msg('Replace the existing file by dropping a new file here or clicking to choose a file.')
      : msg('Drag files here to select them or click to choose files.');
  }

  protected override render() {
    return html`${renderAppError(this.error)}
    ${this.subscriptionError
      ? renderAppError(this.subscriptionError)
      : this.busy
        ? html`<app-loader animation="flying-cards"></app-loader>`
        : html`<app-view-bootstrap-source-password-manager-form-drop-zone
            ?dragging=${this.dragging}
            .text=${this.zoneText()}
            @click=${this.choose}
          ></app-view-bootstrap-source-password-manager-form-drop-zone>`}`;
  }

  private async choose() {
    if (this.disabled || this.busy) return;
    const formatFilters = Object.fromEntries(
      EXPORT_FILE_FORMATS.map((format) => [exportFormatName(format), [...EXPORT_FILE_EXTENSIONS[format]]]),
    );
    this.busy = true;
    this.error = undefined;
    try {
      const selection = await withPageError(undefined, () => selectExportFiles(this.editing, formatFilters));
      emit<FilesDetail>(this, 'files', { files: Object.entries(selection) });
    } catch (error) {
      this.error = toPageError(undefined, error);
    } finally {
      this.busy = false;
    }
  }

  /** Recognises dropped files one after the other; a newer drop overtakes this one. */
  private async detect(paths: string[]) {
    const detection = ++this.detection;
    this.busy = true;
    this.error = undefined;
    const files: Array<[string, ExportFile | null]> = [];
    try {
      for (const path of paths) {
        if (detection !== this.detection) return;
        files.push([path, await withPageError(undefined, () => detectExportFile(path))]);
      }
      if (detection === this.detection) emit<FilesDetail>(this, 'files', { files });
    } catch (error) {
      if (detection === this.detection) this.error = toPageError(undefined, error);
    } finally {
      if (detection === this.detection) this.busy = false;
    }
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'app-view-bootstrap-source-password-manager-form-drop-zone': AppViewBootstrapSourcePasswordManagerFormDropZone;
    'app-view-bootstrap-source-password-manager-form-file-input': AppViewBootstrapSourcePasswordManagerFormFileInput;
  }
}
