// The thin access layer over the system SQLite library: open a connection
// with given flags, prepare statements, bind 64-bit integers, step through
// rows and read columns as 64-bit integers, text, or web addresses parsed
// from text. Every failure, SQLite's own (result code and message) or a
// column value of the wrong kind, is one AccessError.
//
// A Connection and its Statements belong to one thread at a time; in the
// program that is the connection thread of an AsyncReadonlyConnection.
// Error texts never quote column values: a stored address may hold
// credentials.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "vantory/url/url.h"
#include "vantory/util/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vantory::browser_history::sqlite {

struct AccessError {
  int code = 0;  // SQLite's extended result code; 0 for a failed conversion
  std::string message;

  // "no such table: visits (SQLite error 1)", or the conversion's message.
  std::string to_string() const;
  friend bool operator==(const AccessError&, const AccessError&) = default;
};

class Statement;

// The problem of a stored address that the URL parser refused.
std::string not_a_web_address(const url::ParseError& error);

class Connection {
 public:
  // `flags` are SQLite's SQLITE_OPEN_* flags.
  static Result<Connection, AccessError> open(const std::filesystem::path& path, int flags);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&&) = delete;
  Connection(const Connection&) = delete;
  ~Connection();

  Result<Statement, AccessError> prepare(std::string_view sql) const;
  // Runs statements that return no rows of interest (pragmas).
  Result<void, AccessError> execute(std::string_view sql) const;

  sqlite3* handle() const noexcept { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // True when a row is ready, false when the statement is done.
  Result<bool, AccessError> step();

  // Columns count from 0 and must hold the asked type exactly: an integer
  // is not read as text, NULL is never a value.
  Result<std::int64_t, AccessError> column_int64(int index) const;
  // Valid only until the next step.
  Result<std::string_view, AccessError> column_text(int index) const;
  // As column_text, but the bytes are not checked to be UTF-8.
  Result<std::string_view, AccessError> column_bytes(int index) const;
  // "column 0 (url)": how errors name a column.
  std::string column_description(int index) const;
  // The text, parsed as an absolute web address.
  Result<url::Url, AccessError> column_url(int index) const;

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
  AccessError column_error(int index, std::string_view problem) const;

  sqlite3_stmt* stmt_;
  sqlite3* db_;
};

}  // namespace vantory::browser_history::sqlite
