// A kept visit turned into account evidence.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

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

// extract_element for the visits of one profile, which visit the same pages
// again and again: the origin and the hint of an address are made the first
// time it is seen and shared by every later visit of it.
class VisitConverter {
 public:
  explicit VisitConverter(bh::Profile profile) : profile_(std::move(profile)) {}

  std::optional<Result<AccountSlice, CollectElementError>> convert(::vantory::browser_history::HistoryEntry entry);

 private:
  // What a visit of an address becomes, but for its time.
  struct Page {
    AccountSliceMeta meta;
    ServiceHint hint;
    Confidence confidence;
  };
  // Bounded: a history of ever new addresses gains nothing from it.
  static constexpr std::size_t max_pages = std::size_t{1} << 16;

  bh::Profile profile_;
  std::unordered_map<std::string, Page> pages_;  // by the address as read
};

}  // namespace vantory::core::data_source::browser_history
