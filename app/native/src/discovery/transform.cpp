/*
 * Turns a finished discovery run into the page's JSON answer and the per-source error records. It
 * first builds one read-only context from the registry, a snapshot of the preferences, the
 * redacted sources and the resolved hints. It then moves the errors out of the result and writes
 * the answer from the accounts and unmatched slices, which stay in place.
 */
#include "discovery/transform.h"

#include <utility>

#include "discovery/transformer/discovery.h"
#include "discovery/transformer/errors.h"

namespace vantory::app::discovery {

util::Result<Transformed, util::json::WriteError> transform_discovery(
    core::VantoryDiscovery& result, std::shared_ptr<const core::ServiceRegistry> registry,
    const preferences::PreferencesManager& preferences, const std::vector<core::BootstrappedDataSource>& sources,
    transformer::Now now) {
  transformer::HintMap hints;
  for (const core::UnmatchedAccountSlice& slice : result.unmatched_slices) {
    // Several slices can share one hint, so the registry is asked only once for each. Every hint
    // must be in the map, because the context later looks hints up without falling back to the
    // registry.
    if (!hints.contains(slice.service_hint)) {
      hints.emplace(slice.service_hint, registry->resolve_hint(slice.service_hint));
    }
  }

  const preferences::Preferences current = preferences.get_preferences();

  transformer::SourceMap redacted;
  for (const core::BootstrappedDataSource& source : sources) {
    // If two sources share an id, the later one replaces the earlier.
    redacted.insert_or_assign(source.source_id, redact_data_source(source.data_source));
  }

  const transformer::Context context = transformer::Context::make(std::move(registry), current, std::move(redacted),
                                                                  result.slice_metas, std::move(hints), std::move(now));
  Transformed out;
  // The error vectors are moved out before writing, and write_discovery reads only the accounts
  // and the unmatched slices.
  out.errors = transformer::from_core(context, std::move(result.element_errors), std::move(result.collect_errors));
  TRY(transformer::write_discovery(out.answer, context, result.accounts, result.unmatched_slices));
  return out;
}

}  // namespace vantory::app::discovery
