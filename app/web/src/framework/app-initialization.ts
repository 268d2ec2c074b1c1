// The start of every page: the native window's background, the preferences
// and the language, each step awaited before the next; afterwards the page
// follows changes of the colour scheme and of the preferences.

import type { ContextProvider } from '@lit/context';
import type { ReactiveController, ReactiveControllerHost } from 'lit';
import {
  PREFERENCES_UPDATE_EVENT,
  getPreferences,
  setWindowBackgroundColor,
  type Preferences,
} from '../bridge/commands.js';
import { listen, type Unlisten } from '../bridge/shell.js';
import { parseColor } from './colors.js';
import type { preferencesContext } from './contexts.js';
import type { LocalizationRuntime } from './localization-runtime.js';

export interface AppInitializationDelegate {
  initialize(): Promise<void>;
  terminate(): void;
}

export class AppInitializationController implements ReactiveController {
  /** Settles once every delegate has started; rejects with the first failure. */
  readonly initialization: Promise<void>;

  constructor(
    host: ReactiveControllerHost,
    private readonly delegates: AppInitializationDelegate[],
  ) {
    host.addController(this);
    this.initialization = this.start();
  }

  private async start(): Promise<void> {
    for (const delegate of this.delegates) {
      await delegate.initialize();
    }
  }

  hostDisconnected(): void {
    for (const delegate of this.delegates) delegate.terminate();
  }
}

export const COLOR_SCHEME_QUERY = '(prefers-color-scheme: dark)';

/** Gives the native window the page's background colour, now and whenever the colour scheme changes. */
export class ColorSchemeDelegate implements AppInitializationDelegate {
  private query: MediaQueryList | undefined;
  private readonly onChange = () => void this.onColorSchemeChange();

  async initialize(): Promise<void> {
    this.query = window.matchMedia(COLOR_SCHEME_QUERY);
    this.query.addEventListener('change', this.onChange);
    await this.onColorSchemeChange();
  }

  terminate(): void {
    this.query?.removeEventListener('change', this.onChange);
  }

  async onColorSchemeChange(): Promise<void> {
    // A window that keeps its old background is only a cosmetic fault: the
    // page goes on.
    try {
      const background = getComputedStyle(document.documentElement).getPropertyValue('--ui-color-background').trim();
      const { r, g, b } = parseColor(background);
      await setWindowBackgroundColor([r, g, b]);
    } catch (error) {
      console.warn('The window background could not be set:', error);
    }
  }
}

export class LocalizationDelegate {
  constructor(private readonly runtime: LocalizationRuntime) {}

  async initialize(preferences: Preferences): Promise<void> {
    await this.runtime.setLocale(preferences.locale);
  }

  async onPreferencesUpdate(preferences: Preferences): Promise<void> {
    if (preferences.locale !== this.runtime.getLocale()) {
      await this.runtime.setLocale(preferences.locale);
    }
  }
}

/**
 * Reads the preferences, provides them to the page and follows every change
 * made in any window. It subscribes before it reads, so a change saved in
 * between is not missed.
 */
export class PreferencesDelegate implements AppInitializationDelegate {
  private unlisten: Unlisten | undefined;
  private latestUpdate: Preferences | undefined;
  private started = false;
  private terminated = false;
  private markStarted!: () => void;
  // Updates wait for the start, then apply one after the other, in the order
  // they were sent.
  private updates = new Promise<void>((resolve) => (this.markStarted = resolve));

  constructor(
    private readonly provider: ContextProvider<typeof preferencesContext>,
    private readonly localization: LocalizationDelegate,
  ) {}

  async initialize(): Promise<void> {
    this.unlisten = await listen<Preferences>(PREFERENCES_UPDATE_EVENT, (preferences) => this.onUpdate(preferences));
    const read = await getPreferences();
    // An update that arrived while reading is newer than what was read.
    const preferences = this.latestUpdate ?? read;
    this.provider.setValue(preferences);
    await this.localization.initialize(preferences);
    this.started = true;
    this.markStarted();
  }

  terminate(): void {
    this.terminated = true;
    void this.unlisten?.();
    this.unlisten = undefined;
  }

  private onUpdate(preferences: Preferences): void {
    if (!this.started) {
      this.latestUpdate = preferences;
    }
    this.updates = this.updates.then(async () => {
      if (this.terminated) return;
      try {
        await this.localization.onPreferencesUpdate(preferences);
      } catch (error) {
        // The previous language stays, and so do the shown preferences.
        console.error('The language could not be switched:', error);
        return;
      }
      this.provider.setValue(preferences);
    });
  }
}
