// The configured sources of the data-source view, the sidebar's selection and
// the numbering of new sources.

import type { BootstrappedDataSource, DataSource, DataSourceKind } from '../../bridge/commands.js';
import { bootstrapSource } from '../../errors/page-commands.js';

/** A new source of a kind being configured, or a configured source by its position. */
export type SidebarSelection = { create: DataSourceKind } | { existing: number } | undefined;

export function isSameSelection(a: SidebarSelection, b: SidebarSelection): boolean {
  if (a === undefined || b === undefined) return a === b;
  if ('create' in a) return 'create' in b && a.create === b.create;
  return 'existing' in b && a.existing === b.existing;
}

/** Choosing what is already chosen closes it. */
export function toggledSelection(current: SidebarSelection, requested: SidebarSelection): SidebarSelection {
  return isSameSelection(current, requested) ? undefined : requested;
}

export function selectedSource(
  selection: SidebarSelection,
  sources: readonly BootstrappedDataSource[],
): BootstrappedDataSource | undefined {
  return selection && 'existing' in selection ? sources[selection.existing] : undefined;
}

export function selectionKind(
  selection: SidebarSelection,
  sources: readonly BootstrappedDataSource[],
): DataSourceKind | undefined {
  if (!selection) return undefined;
  return 'create' in selection ? selection.create : sources[selection.existing]?.data_source.type;
}

/** Saved sources replace the source with the same id in place, or are added at the end. */
export function mergeSources(
  sources: readonly BootstrappedDataSource[],
  saved: readonly BootstrappedDataSource[],
): BootstrappedDataSource[] {
  const merged = [...sources];
  for (const source of saved) {
    const index = merged.findIndex((existing) => existing.source_id === source.source_id);
    if (index >= 0) merged[index] = source;
    else merged.push(source);
  }
  return merged;
}

/**
 * Removes the source with the id. The selection is cleared when it was that
 * source, and otherwise follows its source to its new position.
 */
export function removeSource(
  sources: readonly BootstrappedDataSource[],
  selection: SidebarSelection,
  sourceId: number,
): { sources: BootstrappedDataSource[]; selection: SidebarSelection } {
  const remaining = sources.filter((source) => source.source_id !== sourceId);
  const selected = selectedSource(selection, sources);
  if (!selected) return { sources: remaining, selection };
  const index = remaining.indexOf(selected);
  return { sources: remaining, selection: index < 0 ? undefined : { existing: index } };
}

export type Bootstrap = (sourceId: number, dataSource: DataSource) => Promise<BootstrappedDataSource>;

/**
 * Checks a source and gives it its id: an edited source keeps its own, a new
 * one takes the next number. Numbers are never given twice by one handler,
 * not even after a failed check or a deletion.
 */
export class BootstrapHandler {
  private counter = 0;

  constructor(private readonly bootstrap: Bootstrap = bootstrapSource) {}

  call(dataSource: DataSource, existingSourceId?: number): Promise<BootstrappedDataSource> {
    const sourceId = existingSourceId ?? ++this.counter;
    return this.bootstrap(sourceId, dataSource);
  }
}
