// Reading a history database, the same for both families apart from the
// statements and the epoch of the visit times.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string_view>

#include "vantory/browser_history/history.h"
#include "vantory/browser_history/sqlite/error.h"

namespace vantory::browser_history {

enum class VisitEpoch {
  chromium_1601,  // microseconds since 1601-01-01T00:00:00Z
  unix_1970,      // microseconds since 1970-01-01T00:00:00Z
};

struct HistorySchema {
  std::string_view count_sql;      // one row, one integer column
  std::string_view visits_sql;     // rows of (address text, visit time integer, address row id)
  std::string_view address_table;  // where visits_sql looks each visit's address up by id
  VisitEpoch epoch;
};

// Opens the database once (a private copy) and closes it again. `stop`
// ends a wait of the copy for room.
Result<void, sqlite::Error> try_open_history(const std::filesystem::path& database, const std::stop_token& stop);

Result<std::uint64_t, sqlite::Error> query_history_count(const std::filesystem::path& database,
                                                         const HistorySchema& schema, const std::stop_token& stop);

// Takes one batch of the stream on the connection thread; false when
// nobody wants more.
using HistorySink = std::function<bool(HistoryBatch&&)>;

// Walks every visit on the connection thread, handing `sink` one batch of
// `history_batch_size` rows after another (the last one may be shorter; none
// is empty). A row that cannot be read is an entry error of `browser`; a
// failure of the whole query is the result. Stops with success when the
// sink refuses a batch or `stop` is requested. `expected_visits` (0:
// unknown) bounds its page cache.
Result<void, sqlite::Error> query_history(const std::filesystem::path& database, const HistorySchema& schema,
                                          Browser browser, HistorySink sink, std::stop_token stop,
                                          std::uint64_t expected_visits);

}  // namespace vantory::browser_history
