// Reading a history database, the same for both families apart from the
// statements and the epoch of the visit times.
#pragma once

#include <cstdint>
#include <filesystem>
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
  std::string_view count_sql;   // one row, one integer column
  std::string_view visits_sql;  // rows of (address text, visit time integer)
  VisitEpoch epoch;
};

// Opens the database once (a private copy) and closes it again.
Result<void, sqlite::Error> try_open_history(const std::filesystem::path& database);

Result<std::uint64_t, sqlite::Error> query_history_count(const std::filesystem::path& database,
                                                         const HistorySchema& schema);

// Streams every visit into `sender`, `history_batch_size` rows per trip to
// the connection thread. A row that cannot be read is sent as an entry
// error of `browser`; a failure of the whole query is the result. Stops
// with success when the receiver is gone or `stop` is requested.
Result<void, sqlite::Error> query_history(const std::filesystem::path& database,
                                          const HistorySchema& schema, Browser browser,
                                          const runtime::Sender<HistoryResult>& sender,
                                          std::stop_token stop);

}  // namespace vantory::browser_history
