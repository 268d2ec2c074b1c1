// Errors of the browser-history source as the core reports them; each names
// the profile concerned.
#pragma once

#include <array>
#include <string>
#include <variant>

#include "vantory/browser_history/error.h"
#include "vantory/browser_history/history.h"
#include "vantory/util/json/tagged.h"

namespace vantory::core::data_source::browser_history {

namespace bh = ::vantory::browser_history;

template <class Reason>
struct ProfileFailure {
  Reason reason;
  bh::Profile profile;
  static constexpr std::array json_keys{"reason", "profile"};
};

// A profile's task did not end normally; the runtime's text goes to the
// diagnostic log, not into the record.
using Join = util::json::Tagged<"join">;

using AccessHistory = util::json::Tagged<"access_history", ProfileFailure<bh::BrowserAccessHistoryError>>;
using BootstrapError = std::variant<AccessHistory, Join>;

using CountHistory = util::json::Tagged<"count_history", ProfileFailure<bh::BrowserCountHistoryError>>;
using EstimateTaskSizeError = std::variant<CountHistory, Join>;

using CollectHistory = util::json::Tagged<"collect_history", ProfileFailure<bh::BrowserCollectHistoryError>>;
using CollectError = std::variant<CollectHistory, Join>;

using CollectHistoryEntry =
    util::json::Tagged<"collect_history_entry", ProfileFailure<bh::BrowserCollectHistoryEntryError>>;

struct UrlWithoutDomainDetails {
  std::string url;  // the cleaned address
  bh::Profile profile;
  static constexpr std::array json_keys{"url", "profile"};
};
// A kept http or https visit whose host is no domain name.
using UrlWithoutDomain = util::json::Tagged<"url_without_domain", UrlWithoutDomainDetails>;
using CollectElementError = std::variant<CollectHistoryEntry, UrlWithoutDomain>;

}  // namespace vantory::core::data_source::browser_history
