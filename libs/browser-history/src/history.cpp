/*
 * Counts, probes and streams a profile's history. Each entry point locates the profile's database
 * afresh from the home directory, runs its query helper with the family's schema, and tags any
 * failure with the browser. collect_history passes visits to its sender one at a time, while
 * collect_history_batches forwards whole batches with an expected visit count.
 */
#include "vantory/browser_history/history.h"

#include "chromium/chromium.h"
#include "firefox/firefox.h"
#include "history_reader.h"

namespace vantory::browser_history {

namespace fs = std::filesystem;

namespace {

// The profile's history database; the home directory is looked up anew.
Result<fs::path, HistoryError> locate(const Profile& p) {
  // No home directory gives MissingHomeDirectory, and a refused id gives SqliteFailure. For a
  // Firefox absolute id, this step reads the profile store.
  const bool chromium_family = is_chromium_family(p.browser);
  const auto dir = chromium_family ? chromium::user_data_dir(p.browser) : firefox::data_dir();
  if (!dir) return Err{MissingHomeDirectory{}};
  auto path = chromium_family ? chromium::history_database_path(*dir, p.profile)
                              : firefox::history_database_path(*dir, p.profile);
  if (!path) return Err{SqliteFailure{std::move(path).error()}};
  return std::move(path).value();
}

const HistorySchema& schema_of(Browser b) {
  return is_chromium_family(b) ? chromium::history_schema : firefox::history_schema;
}

// Builds a mapper that wraps any family-level error into HistoryError and then into
// BrowserError<E> for browser b.
template <class E>
auto wrap(Browser b) {
  return [b](auto&& error) { return BrowserError<E>{b, HistoryError(std::forward<decltype(error)>(error))}; };
}

}  // namespace

Result<std::uint64_t, BrowserCountHistoryError> count_history(const Profile& profile, const std::stop_token& stop) {
  // The work sits in a lambda so TRY returns from it, and map_error then tags every failure once.
  auto run = [&]() -> Result<std::uint64_t, HistoryError> {
    const fs::path database = TRY(locate(profile));
    auto count = query_history_count(database, schema_of(profile.browser), stop);
    if (!count) return Err{SqliteFailure{std::move(count).error()}};
    return *count;
  };
  return run().map_error(wrap<CountHistoryError>(profile.browser));
}

Result<void, BrowserAccessHistoryError> try_access_history(const Profile& profile, const std::stop_token& stop) {
  auto run = [&]() -> Result<void, HistoryError> {
    const fs::path database = TRY(locate(profile));
    // Only opening is tried, so no family schema is needed.
    auto opened = try_open_history(database, stop);
    if (!opened) return Err{SqliteFailure{std::move(opened).error()}};
    return ok;
  };
  return run().map_error(wrap<AccessHistoryError>(profile.browser));
}

namespace {

// The sink and the stop token are moved into query_history, and expected_visits is passed on
// unchanged.
Result<void, BrowserCollectHistoryError> collect_into(const Profile& profile, HistorySink sink, std::stop_token stop,
                                                      std::uint64_t expected_visits) {
  auto run = [&]() -> Result<void, HistoryError> {
    const fs::path database = TRY(locate(profile));
    auto read = query_history(database, schema_of(profile.browser), profile.browser, std::move(sink), std::move(stop),
                              expected_visits);
    if (!read) return Err{SqliteFailure{std::move(read).error()}};
    return ok;
  };
  return run().map_error(wrap<CollectHistoryError>(profile.browser));
}

}  // namespace

Result<void, BrowserCollectHistoryError> collect_history(const Profile& profile, runtime::Sender<HistoryResult> sender,
                                                         std::stop_token stop) {
  // The sink owns the sender, and the sink lives no longer than this call:
  // the stream ends for the receiver when the call returns.
  return collect_into(
      profile,
      [sender = std::move(sender), stop](HistoryBatch&& batch) {
        for (HistoryResult& item : batch) {
          // Sending stops at the first failed send, and the remaining items of the batch are not
          // sent.
          if (!sender.send(std::move(item), stop)) return false;
        }
        return true;
      },
      stop, 0);
}

Result<void, BrowserCollectHistoryError> collect_history_batches(const Profile& profile,
                                                                 runtime::Sender<HistoryBatch> sender,
                                                                 std::stop_token stop, std::uint64_t expected_visits) {
  return collect_into(
      profile, [sender = std::move(sender), stop](HistoryBatch&& batch) { return sender.send(std::move(batch), stop); },
      stop, expected_visits);
}

}  // namespace vantory::browser_history
