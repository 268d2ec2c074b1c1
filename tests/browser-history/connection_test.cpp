// The read-only connection on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fixture.h"
#include "sqlite/connection.h"
#include "vantory/util/json/mapping.h"

namespace vantory::browser_history::sqlite {
namespace {

namespace fs = std::filesystem;
using testing::SqliteFile;
using testing::TestHome;

fs::path small_database(const TestHome& home) {
  const fs::path path = home.home() / "db/data.sqlite";
  SqliteFile db(path);
  db.exec("CREATE TABLE t(x INTEGER); INSERT INTO t VALUES (1), (2), (3);");
  return path;
}

Result<std::int64_t, Error> sum(const AsyncReadonlyConnection& c) {
  return c.call([](Connection& db) -> Result<std::int64_t, Error> {
    auto statement = db.prepare("SELECT SUM(x) FROM t");
    if (!statement) return Err{Error{Database{statement.error().to_string()}}};
    (void)statement->step();
    auto value = statement->column_int64(0);
    if (!value) return Err{Error{Database{value.error().to_string()}}};
    return *value;
  });
}

TEST(AsyncReadonlyConnection, WorksOnAPrivateCopyRemovedWithTheHandle) {
  TestHome home;
  const fs::path source = small_database(home);
  {
    auto connection = AsyncReadonlyConnection::open(source);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->copy_path().parent_path().parent_path(), home.tmp());
    EXPECT_TRUE(fs::exists(connection->copy_path()));
    EXPECT_EQ(sum(*connection).value(), 6);

    // Statements cannot write, not even to the copy.
    auto write = connection->call([](Connection& db) -> Result<bool, Error> {
      auto done = db.execute("INSERT INTO t VALUES (4)");
      if (!done) return Err{Error{Database{done.error().to_string()}}};
      return true;
    });
    ASSERT_FALSE(write);
    EXPECT_EQ(util::json::to_text(write.error()).value(),
              R"js({"type":"database","details":"attempt to write a readonly database (SQLite error 8)"})js");
    // A failed closure leaves the connection usable.
    EXPECT_EQ(sum(*connection).value(), 6);
  }
  EXPECT_TRUE(home.private_copies().empty());
}

TEST(AsyncReadonlyConnection, OpenFailuresLeaveNothingBehind) {
  TestHome home;
  home.write("not-a-database", std::string(4096, 'x'));
  struct Row {
    fs::path path;
    std::string json;
  };
  const Row rows[] = {
      {home.home() / "not-a-database",
       R"js({"type":"database","details":"file is not a database (SQLite error 26)"})js"},
      {home.home() / "absent",
       R"js({"type":"lock_safe","details":{"type":"io","details":"No such file or directory (os error 2)"}})js"},
  };
  for (const Row& r : rows) {
    auto connection = AsyncReadonlyConnection::open(r.path);
    ASSERT_FALSE(connection);
    EXPECT_EQ(util::json::to_text(connection.error()).value(), r.json);
    EXPECT_TRUE(home.private_copies().empty());
  }
}

TEST(AsyncReadonlyConnection, RunsClosuresOneAtATimeInArrivalOrder) {
  TestHome home;
  const auto connection = AsyncReadonlyConnection::open(small_database(home)).value();
  constexpr int callers = 4;
  constexpr int calls_each = 50;
  // Touched only on the connection thread; ThreadSanitizer would see any overlap.
  auto log = std::make_shared<std::vector<std::pair<int, int>>>();
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < callers; ++t) {
      threads.emplace_back([&connection, log, t] {
        for (int i = 0; i < calls_each; ++i) {
          auto r = connection.call([log, t, i](Connection&) -> Result<int, Error> {
            log->emplace_back(t, i);
            return i;
          });
          EXPECT_EQ(r.value(), i);
        }
      });
    }
  }
  ASSERT_EQ(log->size(), std::size_t{callers * calls_each});
  std::vector<int> next(callers, 0);
  for (const auto& [t, i] : *log) EXPECT_EQ(i, next[t]++);  // each caller's calls in order
}

TEST(AsyncReadonlyConnection, TwoOpensOfOneDatabaseAtOnceGetTwoCopies) {
  TestHome home;
  const fs::path source = small_database(home);
  std::optional<AsyncReadonlyConnection> a, b;
  {
    std::jthread first([&] { a.emplace(AsyncReadonlyConnection::open(source).value()); });
    std::jthread second([&] { b.emplace(AsyncReadonlyConnection::open(source).value()); });
  }
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->copy_path().parent_path(), b->copy_path().parent_path());
  EXPECT_EQ(sum(*a).value(), 6);
  EXPECT_EQ(sum(*b).value(), 6);
  EXPECT_EQ(home.private_copies().size(), 2u);
  a.reset();
  b.reset();
  EXPECT_TRUE(home.private_copies().empty());
}

TEST(AsyncReadonlyConnection, AGoneThreadAnswersConnectionClosed) {
  TestHome home;
  const auto connection = AsyncReadonlyConnection::open(small_database(home)).value();
  // An exception ends the connection thread; the request is never answered.
  auto crashed = connection.call([](Connection&) -> Result<int, Error> { throw std::runtime_error("boom"); });
  ASSERT_FALSE(crashed);
  EXPECT_TRUE(std::holds_alternative<ConnectionClosed>(crashed.error()));
  auto later = sum(connection);
  ASSERT_FALSE(later);
  EXPECT_EQ(util::json::to_text(later.error()).value(), R"({"type":"connection_closed"})");
}

}  // namespace
}  // namespace vantory::browser_history::sqlite
