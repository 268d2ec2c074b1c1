#include "history_reader.h"

#include <memory>
#include <optional>
#include <vector>

#include "sqlite/connection.h"

namespace vantory::browser_history {

namespace fs = std::filesystem;
using sqlite::AsyncReadonlyConnection;
using RowResult = Result<HistoryEntry, sqlite::Error>;
using Batch = std::vector<RowResult>;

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

// The one statement that walks all visits. It lives on the connection
// thread's side: each batch closure steps it further, and it is finalized
// there as soon as it is done.
struct VisitCursor {
  std::optional<sqlite::Statement> statement;
  bool finished = false;
};

Result<Batch, sqlite::Error> next_batch(const sqlite::Connection& db, VisitCursor& cursor,
                                        const HistorySchema& schema) {
  Batch batch;
  if (cursor.finished) return batch;
  if (!cursor.statement) {
    auto prepared = db.prepare(schema.visits_sql);
    if (!prepared) {
      cursor.finished = true;
      return Err{database_error(prepared.error())};
    }
    cursor.statement.emplace(std::move(prepared).value());
  }
  batch.reserve(history_batch_size);
  while (batch.size() < history_batch_size) {
    auto stepped = cursor.statement->step();
    if (!stepped) {
      // A failed step ends the walk: stepping on would restart the query.
      batch.push_back(Err{database_error(stepped.error())});
      cursor.finished = true;
      break;
    }
    if (!*stepped) {
      cursor.finished = true;
      break;
    }
    batch.push_back(map_row(*cursor.statement, schema.epoch));
  }
  if (cursor.finished) cursor.statement.reset();
  return batch;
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
                                          Browser browser, const runtime::Sender<HistoryResult>& sender,
                                          std::stop_token stop) {
  const AsyncReadonlyConnection connection = TRY(AsyncReadonlyConnection::open(database));
  auto cursor = std::make_shared<VisitCursor>();
  bool done = false;
  Result<void, sqlite::Error> outcome = ok;

  while (!done && !stop.stop_requested()) {
    auto batch = connection.call([cursor, schema](sqlite::Connection& db) {
      return next_batch(db, *cursor, schema);
    });
    if (!batch) {
      outcome = std::move(batch).take_err();
      break;
    }
    // Fewer results than a full batch (a failed row counts as a result):
    // the walk is over.
    done = batch->size() < history_batch_size;
    for (RowResult& row : *batch) {
      HistoryResult item = row ? HistoryResult(std::move(row).value())
                               : HistoryResult(Err{BrowserCollectHistoryEntryError{
                                     browser, SqliteFailure{std::move(row).error()}}});
      if (!sender.send(std::move(item), stop)) {
        done = true;  // nobody listens any more, or we are asked to stop
        break;
      }
    }
  }
  // A walk that ended early still holds its statement: finalize it on the
  // connection thread before the connection closes.
  (void)connection.call([cursor](sqlite::Connection&) -> Result<bool, sqlite::Error> {
    cursor->statement.reset();
    return true;
  });
  return outcome;
}

}  // namespace vantory::browser_history
