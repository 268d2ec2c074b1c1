#include "history_reader.h"

#include <memory>
#include <optional>
#include <vector>

#include "sqlite/connection.h"

namespace vantory::browser_history {

namespace fs = std::filesystem;
using sqlite::AsyncReadonlyConnection;
using RowResult = Result<HistoryEntry, sqlite::Error>;

namespace {

sqlite::Error database_error(const sqlite::AccessError& e) { return sqlite::Database{e.to_string()}; }

std::optional<util::DateTime> visit_time(VisitEpoch epoch, std::int64_t micros) {
  return epoch == VisitEpoch::chromium_1601 ? util::DateTime::from_chromium_micros(micros)
                                       : util::DateTime::from_unix_micros(micros);
}

RowResult map_row(const sqlite::Statement& row, VisitEpoch epoch) {
  auto address = row.column_url(0);
  if (!address) return Err{database_error(address.error())};
  auto micros = row.column_int64(1);
  if (!micros) return Err{database_error(micros.error())};
  const std::optional<util::DateTime> date = visit_time(epoch, *micros);
  if (!date) return Err{sqlite::Error{sqlite::Database{"column 1: visit time out of range"}}};
  return HistoryEntry{std::move(address).value(), *date};
}

HistoryResult entry_error(Browser browser, sqlite::Error error) {
  return Err{BrowserCollectHistoryEntryError{browser, SqliteFailure{std::move(error)}}};
}

// The whole walk, on the connection thread: the statement never leaves it,
// and the rows go to the sink a batch at a time.
Result<void, sqlite::Error> walk_visits(const sqlite::Connection& db, const HistorySchema& schema, Browser browser,
                                        const HistorySink& sink, const std::stop_token& stop) {
  auto prepared = db.prepare(schema.visits_sql);
  if (!prepared) return Err{database_error(prepared.error())};
  sqlite::Statement statement = std::move(prepared).value();
  HistoryBatch batch;
  batch.reserve(history_batch_size);
  while (!stop.stop_requested()) {
    auto stepped = statement.step();
    if (!stepped) {
      // A failed step ends the walk: stepping on would restart the query.
      batch.push_back(entry_error(browser, database_error(stepped.error())));
      break;
    }
    if (!*stepped) break;
    RowResult row = map_row(statement, schema.epoch);
    batch.push_back(row ? HistoryResult(std::move(row).value()) : entry_error(browser, std::move(row).error()));
    if (batch.size() == history_batch_size) {
      if (!sink(std::move(batch))) return ok;  // nobody listens any more
      batch = HistoryBatch();
      batch.reserve(history_batch_size);
    }
  }
  if (!batch.empty() && !stop.stop_requested()) (void)sink(std::move(batch));
  return ok;
}

Result<std::int64_t, sqlite::AccessError> read_count(const sqlite::Connection& db, std::string_view sql) {
  sqlite::Statement statement = TRY(db.prepare(sql));
  if (!TRY(statement.step())) return Err{sqlite::AccessError{0, "the count returned no row"}};
  return TRY(statement.column_int64(0));
}

}  // namespace

Result<void, sqlite::Error> try_open_history(const fs::path& database) {
  TRY(AsyncReadonlyConnection::open(database));
  return ok;
}

Result<std::uint64_t, sqlite::Error> query_history_count(const fs::path& database,
                                                         const HistorySchema& schema) {
  const AsyncReadonlyConnection connection = TRY(AsyncReadonlyConnection::open(database));
  auto counted = connection.call(
      [sql = schema.count_sql](sqlite::Connection& db) -> Result<std::int64_t, sqlite::Error> {
        return read_count(db, sql).map_error(database_error);
      });
  const std::int64_t count = TRY(std::move(counted));
  if (count < 0) return Err{sqlite::Error{sqlite::Database{"the count is negative"}}};
  return static_cast<std::uint64_t>(count);
}

Result<void, sqlite::Error> query_history(const fs::path& database, const HistorySchema& schema,
                                          Browser browser, HistorySink sink, std::stop_token stop) {
  const AsyncReadonlyConnection connection = TRY(AsyncReadonlyConnection::open(database));
  return connection.call([schema, browser, sink = std::move(sink), stop](sqlite::Connection& db) {
    return walk_visits(db, schema, browser, sink, stop);
  });
}

}  // namespace vantory::browser_history
