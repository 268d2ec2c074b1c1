#include "vantory/core/data_source/browser_history/adapter.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "data_source/browser_history/visit.h"
#include "element_provider.h"
#include "vantory/runtime/join_handle.h"
#include "vantory/runtime/task_set.h"
#include "vantory/util/log.h"
#include "vantory/util/saturating_add.h"
#include "vantory/util/text.h"

namespace vantory::core::data_source::browser_history {

namespace {

// Batches of rows waiting between a profile's reader and its task.
constexpr std::size_t row_batch_queue = 4;

std::optional<std::string> profile_name(const bh::Profile& p) {
  if (p.profile.name) return p.profile.name;
  if (!p.profile.is_default) return p.profile.id;
  return std::nullopt;
}

// Runs `work(profile)` for every profile in a task of its own and takes the
// results as they finish; the first failure ends the run, and leaving drops
// the set, which stops and awaits the profiles still running. `on_value`
// takes each success.
template <class Value, class Error, class Work, class OnValue>
Result<void, Error> for_each_profile(const std::vector<bh::Profile>& profiles, Work work, OnValue on_value) {
  runtime::TaskSet<Result<Value, Error>> tasks;
  for (const bh::Profile& profile : profiles) {
    tasks.spawn([work, profile](std::stop_token stop) { return work(stop, profile); });
  }
  while (auto finished = tasks.join_next()) {
    if (!finished->has_value()) {
      // The error record carries no text; the cause goes to the log.
      util::log::warning(std::string("a browser profile's task did not end normally: ") + finished->error().what());
      return Err{Error{Join{}}};
    }
    auto result = std::move(*finished).value();
    if (!result) return std::move(result).take_err();
    if constexpr (!std::is_void_v<Value>) {
      on_value(std::move(result).value());
    }
  }
  return ok;
}

}  // namespace

Result<void, BootstrapError> Adapter::bootstrap(const Config& config) {
  return for_each_profile<void, BootstrapError>(
      config.browser_profiles,
      [](const std::stop_token& stop, const bh::Profile& profile) -> Result<void, BootstrapError> {
        auto access = bh::try_access_history(profile, stop);
        if (!access) return Err{BootstrapError{AccessHistory{{std::move(access).error(), profile}}}};
        return ok;
      },
      [] {});
}

Result<std::uint64_t, EstimateTaskSizeError> Adapter::estimate_task_size(const Config& config) {
  std::uint64_t total = 0;
  TRY((for_each_profile<std::uint64_t, EstimateTaskSizeError>(
      config.browser_profiles,
      [](const std::stop_token& stop, const bh::Profile& profile) -> Result<std::uint64_t, EstimateTaskSizeError> {
        auto count = bh::count_history(profile, stop);
        if (!count) return Err{EstimateTaskSizeError{CountHistory{{std::move(count).error(), profile}}}};
        return *count;
      },
      [&](std::uint64_t count) { total = util::saturating_add(total, count); })));
  return total;
}

Result<void, CollectError> Adapter::collect(Config config, ElementProvider provider) {
  return for_each_profile<void, CollectError>(
      config.browser_profiles,
      [provider](std::stop_token stop, const bh::Profile& profile) -> Result<void, CollectError> {
        auto [sender, rows] = runtime::Channel<bh::HistoryBatch>::bounded(row_batch_queue);
        // The visits of all profiles: no profile has more. They size the
        // reader's page cache.
        const std::uint64_t expected = provider.expected_elements();
        // The reader stops with the profile's task.
        auto reader = runtime::spawn([profile, stop, expected, sender = std::move(sender)]() mutable {
          return bh::collect_history_batches(profile, std::move(sender), stop, expected);
        });
        VisitConverter visits(profile);
        auto convert = [&](bh::HistoryEntry entry, ElementSink<Adapter>& out) {
          if (auto result = visits.convert(std::move(entry))) {
            if (*result) {
              out.slice(std::move(**result));
            } else {
              out.error(std::move(*result).error());
            }
          }
        };
        auto wrap_error = [&](bh::BrowserCollectHistoryEntryError e) {
          return CollectElementError{CollectHistoryEntry{{std::move(e), profile}}};
        };
        while (auto batch = rows.recv()) {
          if (!provider.provide_batch<Adapter>(*batch, convert, wrap_error)) break;
        }
        // A reader still sending stops, with success.
        rows.close();
        auto joined = reader.join();
        if (!joined.has_value()) {
          util::log::warning(std::string("a browser profile's history reader did not end normally: ") +
                             joined.error().what());
          return Err{CollectError{Join{}}};
        }
        auto outcome = std::move(joined).value();
        if (!outcome) return Err{CollectError{CollectHistory{{std::move(outcome).error(), profile}}}};
        return ok;
      },
      [] {});
}

url::Url clean_url(url::Url address) {
  // An address that cannot carry credentials keeps them unchanged: none.
  return address.without_credentials_query_and_fragment();
}

bool is_login_url(const url::Url& address) {
  static constexpr std::array<std::string_view, 4> markers{"login", "signin", "log-in", "sign-in"};
  const std::string_view path = address.pathname();
  // The markers are lower case: compare the path's letters folded, in place.
  for (const std::string_view marker : markers) {
    if (path.size() < marker.size()) continue;
    for (std::size_t at = 0; at + marker.size() <= path.size(); ++at) {
      if (util::iequals_ascii(path.substr(at, marker.size()), marker)) return true;
    }
  }
  return false;
}

std::optional<Result<AccountSlice, CollectElementError>> extract_element(bh::HistoryEntry entry,
                                                                         const bh::Profile& profile) {
  const std::string_view scheme = entry.url.scheme();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  url::Url cleaned = clean_url(std::move(entry.url));
  if (cleaned.host_kind() != url::HostKind::Domain) {
    return Result<AccountSlice, CollectElementError>(
        Err{CollectElementError{UrlWithoutDomain{{cleaned.href(), profile}}}});
  }
  const Confidence confidence = is_login_url(cleaned) ? login_page_confidence : visit_confidence;
  ServiceHint hint = ServiceHint::domain({std::string(cleaned.hostname()), true});
  return Result<AccountSlice, CollectElementError>(AccountSlice{
      std::nullopt, std::nullopt, std::move(hint), Meta{profile_name(profile), profile.browser, std::move(cleaned)},
      ConfidentValue<util::DateTime>{entry.date, confidence}});
}

}  // namespace vantory::core::data_source::browser_history

namespace vantory::core::data_source::browser_history {

const VisitConverter::Page* VisitConverter::find(std::int64_t id) const {
  if (indexed(id)) {
    const auto at = static_cast<std::size_t>(id);
    if (at < page_of_id_.size() && page_of_id_[at] != 0) return &pages_[page_of_id_[at] - 1];
    // A number remembered before as many visits were converted is in the map.
    if (page_of_other_id_.empty()) return nullptr;
  }
  const auto it = page_of_other_id_.find(id);
  return it == page_of_other_id_.end() ? nullptr : &pages_[it->second - 1];
}

void VisitConverter::remember(std::int64_t id, Page page) {
  pages_.push_back(std::move(page));
  const auto position = static_cast<std::uint32_t>(pages_.size());
  if (indexed(id)) {
    const auto at = static_cast<std::size_t>(id);
    if (at >= page_of_id_.size()) page_of_id_.resize(std::max(at + 1, 2 * page_of_id_.size()), 0);
    page_of_id_[at] = position;
  } else {
    page_of_other_id_.insert_or_assign(id, position);
  }
}

std::optional<Result<AccountSlice, CollectElementError>> VisitConverter::convert(bh::HistoryEntry entry) {
  const std::int64_t id = entry.address_id;
  ++visits_;
  if (const Page* page = find(id)) {
    return Result<AccountSlice, CollectElementError>(
        AccountSlice{std::nullopt, std::nullopt, hints_[page->hint], page->meta,
                     ConfidentValue<util::DateTime>{entry.date, page->confidence}});
  }
  auto result = extract_element(std::move(entry), profile_);
  // Only slices are kept: other schemes and addresses without a domain are
  // rare in a history, and their errors name the profile anew each time.
  if (result && *result) {
    AccountSlice& slice = **result;
    const auto [known, added] =
        hint_of_domain_.try_emplace(slice.service_hint.domain().name, static_cast<std::uint32_t>(hints_.size()));
    if (added) {
      hints_.push_back(slice.service_hint);
    } else {
      slice.service_hint = hints_[known->second];
    }
    remember(id, Page{slice.meta, known->second, slice.last_use->confidence});
  }
  return result;
}

}  // namespace vantory::core::data_source::browser_history
