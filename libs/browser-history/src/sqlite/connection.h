// AsyncReadonlyConnection: a connection to a private copy of a browser
// database (LockSafeSqlitePath), owned by a thread of its own.
//
//   auto db = TRY(AsyncReadonlyConnection::open(path));
//   std::int64_t n = TRY(db.call([](Connection& c) -> Result<std::int64_t, Error> { ... }));
//
// `call` sends the closure to the connection thread and waits for its
// result; closures run one at a time in the order they were sent, from any
// number of calling threads. The SQLite connection never leaves its thread.
// When the thread is gone, or drops a request unanswered, `call` answers
// connection_closed. Statements cannot write: the copy is opened for
// reading and writing only so that SQLite can roll back a hot journal or
// recover a log on it, and `query_only` is switched on before any use.
//
// Destroying the handle closes the request channel, waits for the closures
// already sent and for the thread to close the connection, then removes
// the private copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "sqlite/database.h"
#include "sqlite/lock_safe.h"
#include "vantory/browser_history/sqlite/error.h"
#include "vantory/runtime/channel.h"
#include "vantory/runtime/join_handle.h"
#include "vantory/runtime/oneshot.h"
#include "vantory/util/result.h"

namespace vantory::browser_history::sqlite {

// The page cache of every connection, in KiB: it bounds the memory of one
// open copy where nothing larger is asked for.
inline constexpr std::int64_t page_cache_kib = 8192;

class AsyncReadonlyConnection {
 public:
  // Copies the database at `path`, starts the connection thread and opens
  // the copy there. Fails with lock_safe (the copy, or its wait for room
  // ended by `stop`), database (SQLite refused the copy, or the thread
  // could not be started) or connection_closed (the thread ended without
  // answering).
  static Result<AsyncReadonlyConnection, Error> open(const std::filesystem::path& path,
                                                     const std::stop_token& stop = {});

  // Runs `work(Connection&)`, which returns a Result<T, Error>, on the
  // connection thread and returns that result, or connection_closed. `work`
  // must own what it captures.
  template <class F>
  auto call(F&& work) const -> std::invoke_result_t<std::decay_t<F>&, Connection&> {
    using R = std::invoke_result_t<std::decay_t<F>&, Connection&>;
    auto [reply, answer] = runtime::oneshot<R>();
    auto job = std::make_unique<CallJob<std::decay_t<F>, R>>(std::forward<F>(work), std::move(reply));
    if (!sender_.send(std::move(job))) return Err{Error{ConnectionClosed{}}};
    std::optional<R> result = answer.recv();
    if (!result) return Err{Error{ConnectionClosed{}}};
    return std::move(*result);
  }

  // The private copy the thread has open.
  const std::filesystem::path& copy_path() const noexcept { return copy_.path(); }

  AsyncReadonlyConnection(AsyncReadonlyConnection&&) noexcept = default;
  // Members must go in a fixed order (see the class comment), so a handle
  // is never assigned over.
  AsyncReadonlyConnection& operator=(AsyncReadonlyConnection&&) = delete;
  ~AsyncReadonlyConnection() = default;

 private:
  struct Job {
    virtual ~Job() = default;
    virtual void run(Connection& db) = 0;
  };
  using Message = std::unique_ptr<Job>;

  template <class F, class R>
  struct CallJob final : Job {
    CallJob(F w, runtime::OneshotSender<R> r) : work(std::move(w)), reply(std::move(r)) {}
    void run(Connection& db) override { reply.send(work(db)); }
    F work;
    runtime::OneshotSender<R> reply;
  };

  AsyncReadonlyConnection(LockSafeSqlitePath copy, runtime::JoinHandle<void> thread, runtime::Sender<Message> sender)
      : copy_(std::move(copy)), thread_(std::move(thread)), sender_(std::move(sender)) {}

  static void serve(const std::filesystem::path& copy, runtime::OneshotSender<Result<void, Error>> opened,
                    runtime::Receiver<Message> requests);

  // Destroyed in reverse order: the sender closes the channel, the thread
  // is joined, then the copy is removed.
  LockSafeSqlitePath copy_;
  runtime::JoinHandle<void> thread_;
  runtime::Sender<Message> sender_;
};

}  // namespace vantory::browser_history::sqlite
