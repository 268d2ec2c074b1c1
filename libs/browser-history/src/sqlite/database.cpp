/*
 * Wraps the SQLite C API in two move-only owners, Connection and Statement, and turns every SQLite
 * failure or wrongly typed column into an AccessError. Connection::open enables extended result
 * codes, and prepare gives each Statement the raw connection handle without owning it, so that
 * step can fetch the connection's latest error text. Each column reader checks the index and the
 * exact storage type before reading anything. Column readers build on each other: column_url
 * parses what column_text returns, and column_text checks the UTF-8 of what column_bytes returns.
 */
#include "sqlite/database.h"

#include <sqlite3.h>

#include <utility>

#include "vantory/util/text.h"

namespace vantory::browser_history::sqlite {

namespace {

// With a handle, the code and message come from the connection's latest error; without one, only
// `code` is known. A null message falls back to the generic text for `code`.
AccessError failure(sqlite3* db, int code) {
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  const int extended = db ? sqlite3_extended_errcode(db) : code;
  return AccessError{extended, message ? message : sqlite3_errstr(code)};
}

std::string_view type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    default: return "null";
  }
}

}  // namespace

std::string AccessError::to_string() const {
  // Code 0 marks a failed conversion, whose message already says everything, e.g. "column 0 (url):
  // text is not valid UTF-8".
  if (code == 0) return message;
  return message + " (SQLite error " + std::to_string(code) + ")";
}

// ---------------------------------------------------------------- Connection

Result<Connection, AccessError> Connection::open(const std::filesystem::path& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The error is read before closing because its message lives in the handle, which
    // sqlite3_open_v2 may return even when it fails.
    AccessError error = failure(db, rc);
    sqlite3_close_v2(db);
    return Err{std::move(error)};
  }
  // Codes from now on are extended ones, such as SQLITE_IOERR_READ rather than plain SQLITE_IOERR.
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

// The source is left null, so its destructor closes nothing.
Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection::~Connection() {
  // close_v2: a statement that is still alive keeps the connection until it
  // is finalized, instead of failing the close.
  if (db_) sqlite3_close_v2(db_);
}

Result<Statement, AccessError> Connection::prepare(std::string_view sql) const {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return Err{failure(db_, rc)};
  // Text that holds only whitespace or comments prepares with SQLITE_OK but yields no statement.
  if (!stmt) return Err{AccessError{SQLITE_MISUSE, "the statement text holds no statement"}};
  return Statement(stmt, db_);
}

Result<void, AccessError> Connection::execute(std::string_view sql) const {
  Statement statement = TRY(prepare(sql));
  // Rows are stepped through and dropped until SQLITE_DONE. The first error returns, and the
  // destructor finalizes the statement.
  while (TRY(statement.step())) {
  }
  return ok;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)), db_(other.db_) {}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Result<bool, AccessError> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Err{failure(db_, rc)};
}

std::string Statement::column_description(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  std::string description = "column " + std::to_string(index);
  if (name) description += " (" + std::string(name) + ")";
  return description;
}

AccessError Statement::column_error(int index, std::string_view problem) const {
  std::string message = column_description(index);
  message += ": ";
  message += problem;
  return AccessError{0, std::move(message)};
}

Result<std::int64_t, AccessError> Statement::column_int64(int index) const {
  // Checked first because SQLite's column functions give no defined result for an index out of
  // range.
  if (index < 0 || index >= sqlite3_column_count(stmt_)) {
    return Err{AccessError{SQLITE_RANGE, "column index " + std::to_string(index) + " out of range"}};
  }
  // The storage type is compared, so SQLite never coerces a value: a real number, or text such as
  // "5", is refused.
  const int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_INTEGER) {
    return Err{column_error(index, "expected an integer, found " + std::string(type_name(type)))};
  }
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
}

Result<std::string_view, AccessError> Statement::column_text(int index) const {
  const std::string_view text = TRY(column_bytes(index));
  if (!util::is_valid_utf8(text)) return Err{column_error(index, "text is not valid UTF-8")};
  return text;
}

Result<std::string_view, AccessError> Statement::column_bytes(int index) const {
  if (index < 0 || index >= sqlite3_column_count(stmt_)) {
    return Err{AccessError{SQLITE_RANGE, "column index " + std::to_string(index) + " out of range"}};
  }
  const int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_TEXT) {
    return Err{column_error(index, "expected text, found " + std::string(type_name(type)))};
  }
  // The text pointer is fetched before the byte count, so the count matches the UTF-8 form. A null
  // pointer yields an empty view.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  return std::string_view(bytes ? bytes : "", bytes ? static_cast<std::size_t>(size) : 0);
}

Result<url::Url, AccessError> Statement::column_url(int index) const {
  const std::string_view text = TRY(column_text(index));
  auto parsed = url::Url::parse(text);
  // Only the column's description and the parser's reason go into the message, never the stored
  // text.
  if (!parsed) return Err{AccessError{0, column_description(index) + ": " + not_a_web_address(parsed.error())}};
  return std::move(parsed).value();
}

std::string not_a_web_address(const url::ParseError& error) {
  // The reason only: the stored address itself may carry credentials.
  return "not an absolute web address (" + std::string(error.text()) + ")";
}

}  // namespace vantory::browser_history::sqlite
