// Errors of the browser-history source as the core reports them; each names
// the profile concerned.
#pragma once

#include <string>
#include <variant>

#include "vantory/browser_history/error.h"
#include "vantory/browser_history/history.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::browser_history {

namespace bh = ::vantory::browser_history;

template <class Reason>
struct ProfileFailure {
  Reason reason;
  bh::Profile profile;
  static constexpr std::string_view json_name = "ProfileFailure";
  static constexpr auto json_fields() {
    return std::tuple{util::json::field("reason", &ProfileFailure::reason),
                      util::json::field("profile", &ProfileFailure::profile)};
  }
};

// A profile's task did not end normally; the runtime's text goes to the
// diagnostic log, not into the record.
struct Join {
  static constexpr std::string_view tag = "join";
};

struct AccessHistory {
  static constexpr std::string_view tag = "access_history";
  ProfileFailure<bh::BrowserAccessHistoryError> details;
};
using BootstrapError = std::variant<AccessHistory, Join>;

struct CountHistory {
  static constexpr std::string_view tag = "count_history";
  ProfileFailure<bh::BrowserCountHistoryError> details;
};
using EstimateTaskSizeError = std::variant<CountHistory, Join>;

struct CollectHistory {
  static constexpr std::string_view tag = "collect_history";
  ProfileFailure<bh::BrowserCollectHistoryError> details;
};
using CollectError = std::variant<CollectHistory, Join>;

struct CollectHistoryEntry {
  static constexpr std::string_view tag = "collect_history_entry";
  ProfileFailure<bh::BrowserCollectHistoryEntryError> details;
};

struct UrlWithoutDomainDetails {
  std::string url;  // the cleaned address
  bh::Profile profile;
  static constexpr std::string_view json_name = "UrlWithoutDomain";
  static constexpr auto json_fields() {
    return std::tuple{util::json::field("url", &UrlWithoutDomainDetails::url),
                      util::json::field("profile", &UrlWithoutDomainDetails::profile)};
  }
};
// A kept http or https visit whose host is no domain name.
struct UrlWithoutDomain {
  static constexpr std::string_view tag = "url_without_domain";
  UrlWithoutDomainDetails details;
};
using CollectElementError = std::variant<CollectHistoryEntry, UrlWithoutDomain>;

}  // namespace vantory::core::data_source::browser_history
