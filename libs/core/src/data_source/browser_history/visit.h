// A kept visit turned into account evidence.
#pragma once

#include <optional>

#include "vantory/core/account_slice.h"
#include "vantory/core/confidence.h"
#include "vantory/core/data_source/browser_history/adapter.h"
#include "vantory/url/url.h"

namespace vantory::core::data_source::browser_history {

// Confidence of a visit as a last use.
inline constexpr Confidence login_page_confidence = 220;
inline constexpr Confidence visit_confidence = 160;

// The address without fragment, query, user name and password.
url::Url clean_url(url::Url address);

// Whether the path (lower-cased) names a login page.
bool is_login_url(const url::Url& address);

// A kept visit: nothing for an address that is neither http nor https, else
// a slice, or url_without_domain when the host is no domain name.
std::optional<Result<AccountSlice, CollectElementError>> extract_element(::vantory::browser_history::HistoryEntry entry,
                                                                        const bh::Profile& profile);

}  // namespace vantory::core::data_source::browser_history
