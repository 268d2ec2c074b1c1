#include "vantory/imap/response_reader.h"

#include <algorithm>
#include <charconv>

namespace vantory::imap {

namespace {

// The size of a literal announced at the end of a line segment ("... {12}"
// or "... {12+}"), or none when the segment ends otherwise. Too large a
// number is reported as the largest size so that the cap refuses it.
std::optional<std::size_t> announced_literal(std::string_view segment) {
  if (segment.empty() || segment.back() != '}') return std::nullopt;
  segment.remove_suffix(1);
  if (!segment.empty() && segment.back() == '+') segment.remove_suffix(1);
  std::size_t digits = 0;
  while (digits < segment.size() && segment[segment.size() - 1 - digits] >= '0' &&
         segment[segment.size() - 1 - digits] <= '9') {
    ++digits;
  }
  if (digits == 0 || digits == segment.size() || segment[segment.size() - 1 - digits] != '{') {
    return std::nullopt;
  }
  const std::string_view number = segment.substr(segment.size() - digits);
  std::size_t size = 0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), size);
  if (r.ec != std::errc()) return static_cast<std::size_t>(-1);
  return size;
}

}  // namespace

void ResponseReader::feed(std::string_view bytes) {
  if (error_) return;
  compact();
  buffer_.append(bytes);
}

// Drops the responses already taken once they make up half the buffer, so
// a long session keeps only about one response in memory.
void ResponseReader::compact() {
  if (start_ == 0 || start_ < buffer_.size() / 2) return;
  buffer_.erase(0, start_);
  segment_ -= start_;
  scan_ -= start_;
  start_ = 0;
}

std::optional<Result<Response, ParseError>> ResponseReader::fail(std::string message) {
  error_ = ParseError{std::move(message)};
  // Nothing more can be framed: what is held is of no use.
  std::string().swap(buffer_);
  start_ = segment_ = scan_ = 0;
  return Result<Response, ParseError>(Err{*error_});
}

std::optional<Result<Response, ParseError>> ResponseReader::response_too_long() {
  return fail("response longer than " + std::to_string(limits_.max_response) + " bytes");
}

std::optional<Result<Response, ParseError>> ResponseReader::next() {
  if (error_) return Result<Response, ParseError>(Err{*error_});
  for (;;) {
    if (literal_left_ > 0) {
      const std::size_t available = buffer_.size() - scan_;
      if (available < literal_left_) {
        literal_left_ -= available;
        scan_ = buffer_.size();
        return std::nullopt;
      }
      scan_ += literal_left_;
      literal_left_ = 0;
      segment_ = scan_;
    }
    // A CR at the end of the last feed may pair with an LF of this one.
    const std::size_t from = scan_ > segment_ ? scan_ - 1 : segment_;
    const std::size_t cr = buffer_.find("\r\n", from);
    if (cr == std::string::npos) {
      if (line_bytes_ + (buffer_.size() - segment_) > limits_.max_line) {
        return fail("response line longer than " + std::to_string(limits_.max_line) + " bytes");
      }
      if (buffer_.size() - start_ > limits_.max_response) return response_too_long();
      scan_ = buffer_.size();
      return std::nullopt;
    }
    const std::size_t line_end = cr + 2;
    line_bytes_ += line_end - segment_;
    if (line_bytes_ > limits_.max_line) {
      return fail("response line longer than " + std::to_string(limits_.max_line) + " bytes");
    }
    if (line_end - start_ > limits_.max_response) return response_too_long();
    if (const auto literal = announced_literal(std::string_view(buffer_).substr(segment_, cr - segment_))) {
      if (*literal > limits_.max_literal) {
        return fail("literal of more than " + std::to_string(limits_.max_literal) + " bytes");
      }
      // Refused at its announcement, before its bytes arrive.
      if (*literal > limits_.max_response - std::min(limits_.max_response, line_end - start_)) {
        return response_too_long();
      }
      literal_left_ = *literal;
      scan_ = segment_ = line_end;
      continue;
    }
    auto parsed = parse_response(std::string_view(buffer_).substr(start_, line_end - start_));
    start_ = segment_ = scan_ = line_end;
    line_bytes_ = 0;
    return parsed;
  }
}

}  // namespace vantory::imap
