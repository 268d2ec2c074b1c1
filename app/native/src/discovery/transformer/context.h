// What every conversion of one discovery's result shares: the run's slice
// origins, the registry, the run's sources (passwords emptied), the service
// hints of the unmatched slices as the registry resolved them, and the two
// usage preferences. Built once per run, read-only afterwards. The origins
// are the run's result's own: the conversions borrow from the result, which
// outlives them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>

#include "vantory/app/preferences/preferences.h"
#include "vantory/core/account_slice.h"
#include "vantory/core/data_source.h"
#include "vantory/core/service.h"
#include "vantory/core/service_registry.h"
#include "vantory/util/date_time.h"

namespace vantory::app::discovery::transformer {

using SourceMap = std::unordered_map<std::uint64_t, core::DataSource>;
using HintMap = std::unordered_map<core::ServiceHint, core::Service>;
// The current UTC time; the usage status reads it.
using Now = std::function<util::DateTime()>;

util::DateTime system_now();

struct Context {
  std::span<const core::AccountSliceMeta> slice_metas;
  std::shared_ptr<const core::ServiceRegistry> service_registry;
  SourceMap data_sources;
  HintMap service_hints;
  std::chrono::seconds unused_account_threshold{0};
  std::uint8_t rarely_used_account_max_different_days = 0;
  Now now = system_now;

  // Keeps only what the conversions use of the preferences.
  static Context make(std::shared_ptr<const core::ServiceRegistry> registry,
                      const preferences::Preferences& preferences, SourceMap data_sources,
                      std::span<const core::AccountSliceMeta> slice_metas, HintMap service_hints, Now now = system_now);

  // The resolved service of an unmatched slice's hint. The registry is not
  // asked here: every hint was resolved before, and one that was not is a
  // broken invariant.
  const core::Service& resolve_service_hint(const core::ServiceHint& hint) const;
};

}  // namespace vantory::app::discovery::transformer
