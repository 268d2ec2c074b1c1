// A kept visit turned into account evidence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
// time it is seen and shared by every later visit of it, however many pages
// the history holds.
class VisitConverter {
 public:
  explicit VisitConverter(bh::Profile profile) : profile_(std::move(profile)) {}

  std::optional<Result<AccountSlice, CollectElementError>> convert(::vantory::browser_history::HistoryEntry entry);

 private:
  // What a visit of an address becomes, but for its time: one per address
  // of the history, so its hint is a position in hints_.
  struct Page {
    AccountSliceMeta meta;
    std::uint32_t hint;
    Confidence confidence;
  };

  const Page* find(std::int64_t id) const;
  void remember(std::int64_t id, Page page);
  // Address numbers count up from 0, each new one with a visit, so one
  // below the number of visits converted indexes a table no longer than a
  // number per visit; any other goes to the map.
  bool indexed(std::int64_t id) const { return id >= 0 && static_cast<std::uint64_t>(id) < visits_; }

  bh::Profile profile_;
  std::uint64_t visits_ = 0;  // converted so far, this one included
  std::vector<Page> pages_;
  std::vector<std::uint32_t> page_of_id_;  // by address number: the page's position + 1, or 0
  std::unordered_map<std::int64_t, std::uint32_t> page_of_other_id_;
  // One hint per domain, shared by all its pages: a few thousand hints that
  // stay in the cache, however many pages. Keyed by the hints' own names.
  std::vector<ServiceHint> hints_;
  std::unordered_map<std::string_view, std::uint32_t> hint_of_domain_;
};

}  // namespace vantory::core::data_source::browser_history
