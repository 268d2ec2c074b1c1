#include "sqlite/connection.h"

#include <sqlite3.h>

#include <exception>
#include <string>
#include <system_error>

namespace vantory::browser_history::sqlite {

namespace {

// The copy is private: read-write lets SQLite recover it (roll back a hot
// journal copied mid-transaction, rebuild the log index); query_only keeps
// every statement from writing. No SQLITE_OPEN_CREATE: the copy must exist.
// The connection never leaves its thread: SQLite need not lock it on every
// call (no mutex), which would cost it a lock and an unlock per row.
constexpr int open_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

Result<Connection, AccessError> open_copy(const std::filesystem::path& copy) {
  Connection db = TRY(Connection::open(copy, open_flags));
  // Closing must not checkpoint the log into a copy that is about to go.
  sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  TRY(db.execute("PRAGMA query_only = ON"));
  TRY(db.execute("PRAGMA cache_size = -" + std::to_string(page_cache_kib)));
  // SQLite opens lazily: reading the schema now makes a file that is no
  // database (or cannot be recovered) fail the open, not the first query.
  TRY(db.execute("SELECT count(*) FROM sqlite_schema"));
  return db;
}

}  // namespace

void AsyncReadonlyConnection::serve(const std::filesystem::path& copy,
                                    runtime::OneshotSender<Result<void, Error>> opened,
                                    runtime::Receiver<Message> requests) {
  auto db = open_copy(copy);
  if (!db) {
    opened.send(Err{Error{Database{db.error().to_string()}}});
    return;
  }
  if (!opened.send(ok)) return;  // the opener has gone away
  while (std::optional<Message> message = requests.recv()) {
    (*message)->run(*db);
  }
}

Result<AsyncReadonlyConnection, Error> AsyncReadonlyConnection::open(const std::filesystem::path& path,
                                                                     const std::stop_token& stop) {
  auto copied = LockSafeSqlitePath::create(path, stop);
  if (!copied) return Err{Error{LockSafe{std::move(copied).error()}}};
  LockSafeSqlitePath copy = std::move(copied).value();

  auto [sender, receiver] = runtime::Channel<Message>::unbounded();
  auto [opened, answer] = runtime::oneshot<Result<void, Error>>();
  runtime::JoinHandle<void> thread;
  try {
    thread =
        runtime::spawn([copy_path = copy.path(), opened = std::move(opened), receiver = std::move(receiver)]() mutable {
          serve(copy_path, std::move(opened), std::move(receiver));
        });
  } catch (const std::system_error& e) {
    return Err{Error{Database{std::string("cannot start the connection thread: ") + e.what()}}};
  }

  std::optional<Result<void, Error>> result = answer.recv();
  if (!result) return Err{Error{ConnectionClosed{}}};
  if (!*result) return std::move(*result).take_err();
  return AsyncReadonlyConnection(std::move(copy), std::move(thread), std::move(sender));
}

}  // namespace vantory::browser_history::sqlite
