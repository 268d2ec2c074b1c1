// The browser-history source as the discovery core sees it: every visit of
// the configured profiles, read in parallel, filtered, and turned into a
// slice that names the visited domain and carries the visit as a last use.
#pragma once

#include <cstdint>
#include <optional>

#include "vantory/browser_history/history.h"
#include "vantory/core/data_source/browser_history/config.h"
#include "vantory/core/data_source/browser_history/error.h"
#include "vantory/core/data_source/collect.h"
#include "vantory/core/model/account/slice.h"

namespace vantory::core::data_source::browser_history {

// Confidence of a visit as a last use.
inline constexpr Confidence login_page_confidence = 220;
inline constexpr Confidence visit_confidence = 160;

// Every profile's history database can be opened.
Result<void, BootstrapError> bootstrap(const Config& config);

// The number of visits of all profiles.
Result<std::uint64_t, EstimateTaskSizeError> estimate_task_size(const Config& config);

// Reads every profile in a task of its own; the first failure ends it.
Result<void, CollectError> collect(Config config, ElementProvider provider);

// The address without fragment, query, user name and password.
url::Url clean_url(url::Url address);

// Whether the path (lower-cased) names a login page.
bool is_login_url(const url::Url& address);

// A kept visit: nothing for an address that is neither http nor https, else
// a slice, or url_without_domain when the host is no domain name.
std::optional<Result<AccountSlice, CollectElementError>> extract_element(::vantory::browser_history::HistoryEntry entry,
                                                                        const bh::Profile& profile);

}  // namespace vantory::core::data_source::browser_history
