// The values shared down each page's element tree.
import { createContext } from '@lit/context';
import type { Preferences } from '../bridge/commands.js';
import type { LocalizationRuntime } from './localization-runtime.js';

export const preferencesContext = createContext<Preferences>('preferences');
export const localizationRuntimeContext = createContext<LocalizationRuntime>('localization-runtime');
export const minConfidenceThresholdContext = createContext<number>('min-confidence-threshold');
