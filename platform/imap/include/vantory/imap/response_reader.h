// Reading server responses from bytes, with no I/O: feed what arrived, take
// the complete responses. A response is one line, extended by every literal
// "{n}" at a line's end together with the n bytes that follow it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vantory/imap/response.h"
#include "vantory/util/result.h"

namespace vantory::imap {

// Caps that keep a hostile or broken server from filling the memory: a
// response is held whole until it is complete, so its literals together
// are capped as well as each one.
struct ReaderLimits {
  std::size_t max_literal = std::size_t{64} << 20;   // one literal
  std::size_t max_line = std::size_t{64} << 20;      // the bytes of a response outside its literals
  std::size_t max_response = std::size_t{65} << 20;  // a whole response, literals included
};

// Why bytes are not a response. The text says what and where, never the
// bytes themselves.
struct ParseError {
  std::string message;
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// One complete response (as framed by ResponseReader) to its record.
Result<Response, ParseError> parse_response(std::string_view frame);

class ResponseReader {
 public:
  explicit ResponseReader(ReaderLimits limits = {}) : limits_(limits) {}

  // Bytes after a cap was passed are dropped: they cannot be framed.
  void feed(std::string_view bytes);

  // The next complete response; none while more bytes are needed. A
  // response that is complete but does not parse is an error, and reading
  // goes on with the next one. A cap exceeded loses track of where
  // responses end: every later call gives that same error.
  std::optional<Result<Response, ParseError>> next();

  // Bytes of a response not yet complete are held.
  bool has_partial() const noexcept { return buffer_.size() > start_; }
  // How many: never more than the response cap and one feed.
  std::size_t partial_size() const noexcept { return buffer_.size() - start_; }

 private:
  std::optional<Result<Response, ParseError>> fail(std::string message);
  std::optional<Result<Response, ParseError>> response_too_long();
  void compact();

  ReaderLimits limits_;
  std::string buffer_;
  std::size_t start_ = 0;         // first byte of the current response
  std::size_t segment_ = 0;       // first byte of the current line segment
  std::size_t scan_ = 0;          // next byte to examine for the line end
  std::size_t literal_left_ = 0;  // literal bytes still to skip
  std::size_t line_bytes_ = 0;    // bytes of finished segments of this response
  std::optional<ParseError> error_;
};

}  // namespace vantory::imap
