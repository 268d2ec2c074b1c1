/*
 * Builds the shared context for one run's conversion and supplies the default clock. make keeps
 * only the two usage preferences and takes ownership of the registry, the sources and the hints.
 * resolve_service_hint afterwards reads only the hint map filled before the context was built.
 */
#include "discovery/transformer/context.h"

#include <utility>

#include "vantory/app/error.h"

namespace vantory::app::discovery::transformer {

util::DateTime system_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // Flooring keeps the nanosecond part in [0, 1e9) even before the epoch: -1.3 s becomes -2 s plus
  // 700000000 ns.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  // If from_unix rejects the time, a default DateTime is used instead of failing.
  return util::DateTime::from_unix(seconds.count(), static_cast<std::uint32_t>(nanos.count()))
      .value_or(util::DateTime());
}

Context Context::make(std::shared_ptr<const core::ServiceRegistry> registry,
                      const preferences::Preferences& preferences, SourceMap data_sources,
                      std::span<const core::AccountSliceMeta> slice_metas, HintMap service_hints, Now now) {
  Context c;
  c.slice_metas = slice_metas;
  c.service_registry = std::move(registry);
  c.data_sources = std::move(data_sources);
  c.service_hints = std::move(service_hints);
  // The threshold is stored as seconds, so 30 days becomes 2592000 s.
  c.unused_account_threshold = std::chrono::days(preferences.unused_account_threshold_days);
  c.rarely_used_account_max_different_days = preferences.rarely_used_account_max_different_days;
  c.now = std::move(now);
  return c;
}

const core::Service& Context::resolve_service_hint(const core::ServiceHint& hint) const {
  const auto it = service_hints.find(hint);
  if (it == service_hints.end()) throw BrokenInvariant("Expected a resolved service hint");
  return it->second;
}

}  // namespace vantory::app::discovery::transformer
