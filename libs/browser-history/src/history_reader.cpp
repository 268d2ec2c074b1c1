#include "history_reader.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sqlite/connection.h"
#include "vantory/runtime/join_handle.h"
#include "vantory/util/text.h"

namespace vantory::browser_history {

namespace fs = std::filesystem;
using sqlite::AsyncReadonlyConnection;

namespace {

// Batches of raw rows waiting between the connection thread and the reader.
constexpr std::size_t raw_batch_queue = 2;

sqlite::Error database_error(const sqlite::AccessError& e) { return sqlite::Database{e.to_string()}; }

std::optional<util::DateTime> visit_time(VisitEpoch epoch, std::int64_t micros) {
  return epoch == VisitEpoch::chromium_1601 ? util::DateTime::from_chromium_micros(micros)
                                            : util::DateTime::from_unix_micros(micros);
}

HistoryResult entry_error(Browser browser, sqlite::Error error) {
  return Err{BrowserCollectHistoryEntryError{browser, SqliteFailure{std::move(error)}}};
}

// Rows as the connection thread reads them: the addresses' bytes one after
// another, not yet checked or parsed. The reader does that, beside the
// connection thread, and only once for every address.
struct RawRows {
  struct Row {
    std::uint32_t begin = 0;  // the address's bytes in `texts`
    std::uint32_t size = 0;
    util::DateTime date;
    std::int64_t row_id = 0;
    std::uint32_t error = no_error;  // else its position in `errors`
  };
  static constexpr std::uint32_t no_error = UINT32_MAX;

  std::string texts;
  std::vector<Row> rows;
  std::vector<sqlite::Error> errors;
  std::string address_column;  // "column 0 (url)", for the reader's errors
};

// Reads one row; false when it is an error row.
bool read_row(const sqlite::Statement& statement, VisitEpoch epoch, RawRows& out) {
  auto fail = [&](sqlite::Error error) {
    out.rows.push_back({0, 0, {}, 0, static_cast<std::uint32_t>(out.errors.size())});
    out.errors.push_back(std::move(error));
    return false;
  };
  auto address = statement.column_bytes(0);
  if (!address) return fail(database_error(address.error()));
  auto later_column = [&]() -> std::optional<sqlite::Error> {
    auto micros = statement.column_int64(1);
    if (!micros) return database_error(micros.error());
    if (!visit_time(epoch, *micros)) return sqlite::Error{sqlite::Database{"column 1: visit time out of range"}};
    auto id = statement.column_int64(2);
    if (!id) return database_error(id.error());
    return std::nullopt;
  }();
  if (later_column) {
    // The address is checked first, as a whole.
    auto url = statement.column_url(0);
    return fail(url ? std::move(*later_column) : database_error(url.error()));
  }
  const auto date = visit_time(epoch, statement.column_int64(1).value());
  out.rows.push_back({static_cast<std::uint32_t>(out.texts.size()), static_cast<std::uint32_t>(address->size()), *date,
                      statement.column_int64(2).value()});
  out.texts.append(*address);
  return true;
}

Result<std::int64_t, sqlite::AccessError> read_count(const sqlite::Connection& db, std::string_view sql) {
  sqlite::Statement statement = TRY(db.prepare(sql));
  if (!TRY(statement.step())) return Err{sqlite::AccessError{0, "the count returned no row"}};
  return TRY(statement.column_int64(0));
}

// The join looks each visit's address up by id, in the order of the visits.
// Where earlier addresses come back in no order, a page cache that holds the
// address table reads each of its pages once, while one that holds only
// part of it reads a page for nearly every visit, the more the larger the
// history. So the cache grows to the table's size (as the database counts
// its pages) and some room for the visits' pages; only the pages read take
// memory. It stays within a small share of what the visits expected cost a
// discovery anyway (64 visits per KiB: the table of a history of ever new
// addresses is as large as the history, and its cache would gain little),
// and never goes below every connection's cache nor above
// max_page_cache_kib. A database that cannot tell keeps the connection's.
constexpr std::int64_t max_page_cache_kib = std::int64_t{256} << 10;
constexpr std::int64_t visits_page_cache_kib = 2048;
constexpr std::uint64_t visits_per_page_cache_kib = 64;

void size_page_cache(const sqlite::Connection& db, std::string_view address_table, std::uint64_t expected_visits) {
  std::int64_t most = max_page_cache_kib;
  if (expected_visits != 0) {
    most = static_cast<std::int64_t>(
        std::min(expected_visits / visits_per_page_cache_kib, static_cast<std::uint64_t>(most)));
  }
  if (most <= sqlite::page_cache_kib) return;  // most histories: the table need not be measured
  const std::string table_bytes =
      "SELECT coalesce(sum(pgsize), 0) FROM dbstat WHERE name = '" + std::string(address_table) + "'";
  auto bytes = read_count(db, table_bytes);
  if (!bytes) return;
  const std::int64_t kib = std::clamp(*bytes / 1024 + visits_page_cache_kib, sqlite::page_cache_kib, most);
  if (kib != sqlite::page_cache_kib) (void)db.execute("PRAGMA cache_size = -" + std::to_string(kib));
}

// The whole walk, on the connection thread: the statement never leaves it,
// and the rows go to the reader a batch at a time.
Result<void, sqlite::Error> walk_visits(const sqlite::Connection& db, const HistorySchema& schema,
                                        std::uint64_t expected_visits, const runtime::Sender<RawRows>& reader,
                                        const std::stop_token& stop) {
  size_page_cache(db, schema.address_table, expected_visits);
  auto prepared = db.prepare(schema.visits_sql);
  if (!prepared) return Err{database_error(prepared.error())};
  sqlite::Statement statement = std::move(prepared).value();
  const std::string address_column = statement.column_description(0);
  auto fresh = [&] {
    RawRows batch;
    batch.rows.reserve(history_batch_size);
    batch.texts.reserve(64 * history_batch_size);
    batch.address_column = address_column;
    return batch;
  };
  RawRows batch = fresh();
  while (!stop.stop_requested()) {
    auto stepped = statement.step();
    if (!stepped) {
      // A failed step ends the walk: stepping on would restart the query.
      batch.rows.push_back({0, 0, {}, 0, static_cast<std::uint32_t>(batch.errors.size())});
      batch.errors.push_back(database_error(stepped.error()));
      break;
    }
    if (!*stepped) break;
    read_row(statement, schema.epoch, batch);
    if (batch.rows.size() == history_batch_size) {
      if (!reader.send(std::move(batch), stop)) return ok;  // nobody listens any more
      batch = fresh();
    }
  }
  if (!batch.rows.empty() && !stop.stop_requested()) (void)reader.send(std::move(batch), stop);
  return ok;
}

// The addresses a read has met, by row id, each with the number its entries
// carry: the position at which it was first met. A row id is trusted only
// with the same bytes: a database whose ids repeat gets a parse per address,
// never a wrong one.
//
// Nothing is forgotten during a read, so every visit of an address carries
// one number however many addresses the history holds (a bounded book that
// started over made the visits of a large history look like ever new
// addresses to everything downstream). What it keeps stays small: a few
// bytes per address, and the parsed address only once a second visit shows
// that it is visited again. A history of ever new addresses keeps no copy of
// them; one whose addresses come back parses each twice.
class AddressBook {
 public:
  HistoryBatch entries(RawRows& raw, Browser browser) {
    HistoryBatch out;
    out.reserve(raw.rows.size());
    for (const RawRows::Row& row : raw.rows) {
      if (row.error != RawRows::no_error) {
        out.push_back(entry_error(browser, std::move(raw.errors[row.error])));
        continue;
      }
      const std::string_view text = std::string_view(raw.texts).substr(row.begin, row.size);
      const std::size_t hash = std::hash<std::string_view>{}(text);
      const std::uint32_t position = find(row.row_id);
      const bool met = position != unknown && known_[position].hash == hash && known_[position].size == row.size;
      if (met && known_[position].parsed != unparsed) {
        out.emplace_back(HistoryEntry{parsed_[known_[position].parsed], row.date, position});
        continue;
      }
      if (!util::is_valid_utf8(text)) {
        out.push_back(entry_error(browser, sqlite::Database{raw.address_column + ": text is not valid UTF-8"}));
        continue;
      }
      auto parsed = url::Url::parse(text);
      if (!parsed) {
        out.push_back(entry_error(
            browser, sqlite::Database{raw.address_column + ": " + sqlite::not_a_web_address(parsed.error())}));
        continue;
      }
      if (met) {
        // Visited again: kept from now on.
        known_[position].parsed = static_cast<std::uint32_t>(parsed_.size());
        parsed_.push_back(std::move(parsed).value());
        out.emplace_back(HistoryEntry{parsed_.back(), row.date, position});
      } else {
        out.emplace_back(HistoryEntry{std::move(parsed).value(), row.date, remember(row.row_id, hash, row.size)});
      }
    }
    return out;
  }

 private:
  static constexpr std::uint32_t unknown = UINT32_MAX;
  static constexpr std::uint32_t unparsed = UINT32_MAX;
  struct Known {
    std::size_t hash;
    std::uint32_t size;               // of the address's bytes
    std::uint32_t parsed = unparsed;  // its position in parsed_, once visited again
  };

  // Row ids are mostly small and dense: below this they index a table.
  static constexpr std::int64_t max_indexed_row_id = std::int64_t{1} << 20;

  std::uint32_t find(std::int64_t row_id) const {
    if (row_id >= 0 && row_id < max_indexed_row_id) {
      const auto at = static_cast<std::size_t>(row_id);
      return at < by_small_row_id_.size() ? by_small_row_id_[at] : unknown;
    }
    const auto it = by_row_id_.find(row_id);
    return it == by_row_id_.end() ? unknown : it->second;
  }

  // The number of a newly met address.
  std::uint32_t remember(std::int64_t row_id, std::size_t hash, std::uint32_t size) {
    const auto position = static_cast<std::uint32_t>(known_.size());
    known_.push_back(Known{hash, size});
    if (row_id >= 0 && row_id < max_indexed_row_id) {
      const auto at = static_cast<std::size_t>(row_id);
      if (at >= by_small_row_id_.size())
        by_small_row_id_.resize(std::max(at + 1, 2 * by_small_row_id_.size()), unknown);
      by_small_row_id_[at] = position;
    } else {
      by_row_id_.insert_or_assign(row_id, position);
    }
    return position;
  }

  std::vector<Known> known_;                    // by number
  std::vector<url::Url> parsed_;                // the addresses visited more than once
  std::vector<std::uint32_t> by_small_row_id_;  // the number, or unknown
  std::unordered_map<std::int64_t, std::uint32_t> by_row_id_;
};

}  // namespace

Result<void, sqlite::Error> try_open_history(const fs::path& database, const std::stop_token& stop) {
  TRY(AsyncReadonlyConnection::open(database, stop));
  return ok;
}

Result<std::uint64_t, sqlite::Error> query_history_count(const fs::path& database, const HistorySchema& schema,
                                                         const std::stop_token& stop) {
  const AsyncReadonlyConnection connection = TRY(AsyncReadonlyConnection::open(database, stop));
  auto counted =
      connection.call([sql = schema.count_sql](sqlite::Connection& db) -> Result<std::int64_t, sqlite::Error> {
        return read_count(db, sql).map_error(database_error);
      });
  const std::int64_t count = TRY(std::move(counted));
  if (count < 0) return Err{sqlite::Error{sqlite::Database{"the count is negative"}}};
  return static_cast<std::uint64_t>(count);
}

Result<void, sqlite::Error> query_history(const fs::path& database, const HistorySchema& schema, Browser browser,
                                          HistorySink sink, std::stop_token stop, std::uint64_t expected_visits) {
  const AsyncReadonlyConnection connection = TRY(AsyncReadonlyConnection::open(database, stop));
  auto [raw_sender, raw_rows] = runtime::Channel<RawRows>::bounded(raw_batch_queue);
  // The connection thread steps through the rows while this thread parses
  // the last batch's addresses and hands the entries on. The walk ends
  // before the connection goes: the handle is joined first.
  auto walk = runtime::spawn([&connection, schema, stop, expected_visits, sender = std::move(raw_sender)]() mutable {
    return connection.call([schema, stop, expected_visits, sender = std::move(sender)](sqlite::Connection& db) {
      return walk_visits(db, schema, expected_visits, sender, stop);
    });
  });
  AddressBook addresses;
  while (auto raw = raw_rows.recv()) {
    if (!sink(addresses.entries(*raw, browser))) break;  // nobody listens any more
  }
  raw_rows.close();  // a walk still sending stops
  auto walked = walk.join();
  if (!walked.has_value()) return Err{sqlite::Error{sqlite::ConnectionClosed{}}};
  return std::move(walked).value();
}

}  // namespace vantory::browser_history
