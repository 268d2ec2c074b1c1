// The discovery commands as the pages call them: every rejection arrives as a
// page error, typed where its shape is known.

import {
  bootstrapDataSource,
  clearDiscoveryErrors,
  discover,
  getDiscoveryErrors,
  type BootstrappedDataSource,
  type DataSource,
  type DataSourceErrors,
  type Discovery,
  type ProgressEvent,
} from '../bridge/commands.js';
import { withPageError } from './page-error.js';

export function bootstrapSource(sourceId: number, dataSource: DataSource): Promise<BootstrappedDataSource> {
  return withPageError('data_source_bootstrap', () => bootstrapDataSource(sourceId, dataSource));
}

export function discoverAccounts(
  sources: BootstrappedDataSource[],
  onProgress: (event: ProgressEvent) => void,
): Promise<Discovery> {
  return withPageError('vantory_discover', () => discover(sources, onProgress));
}

/** The errors of the last discovery per source, or null; a text that is no JSON fails as unexpected. */
export function readDiscoveryErrors(): Promise<DataSourceErrors[] | null> {
  return withPageError(undefined, getDiscoveryErrors);
}

export function clearLastDiscoveryErrors(): Promise<null> {
  return withPageError(undefined, clearDiscoveryErrors);
}
