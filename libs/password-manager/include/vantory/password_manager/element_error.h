// Why one row of an export could not be read: the cases each format draws
// its row errors from.
#pragma once

#include <cstdint>
#include <string>

#include "vantory/util/json/mapping.h"

namespace vantory::password_manager {

struct ElementTitle {
  std::string element_title;
  static constexpr std::string_view json_name = "ElementTitle";
  static constexpr auto json_fields() {
    return std::tuple{util::json::field("element_title", &ElementTitle::element_title)};
  }
};

struct ElementTitleAndReason {
  std::string element_title;
  std::string reason;
  static constexpr std::string_view json_name = "ElementTitleAndReason";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("element_title", &ElementTitleAndReason::element_title),
                      json::field("reason", &ElementTitleAndReason::reason)};
  }
};

struct MissingTitle {
  static constexpr std::string_view tag = "missing_title";
};
struct MissingUsername {
  static constexpr std::string_view tag = "missing_username";
  ElementTitle details;
};
struct MissingUrl {
  static constexpr std::string_view tag = "missing_url";
  ElementTitle details;
};
struct MissingLastModified {
  static constexpr std::string_view tag = "missing_last_modified";
  ElementTitle details;
};
struct InvalidUrl {
  static constexpr std::string_view tag = "invalid_url";
  ElementTitleAndReason details;
};
struct InvalidLastModified {
  static constexpr std::string_view tag = "invalid_last_modified";
  ElementTitleAndReason details;
};

// A record too long to keep in memory (csv::max_record_bytes), skipped;
// the line of the file where it begins. Only the reader gives it, never a
// row parser.
struct RecordLine {
  std::uint64_t line = 0;
  static constexpr std::string_view json_name = "RecordLine";
  static constexpr auto json_fields() { return std::tuple{util::json::field("line", &RecordLine::line)}; }
};
struct RecordTooLong {
  static constexpr std::string_view tag = "record_too_long";
  RecordLine details;
};

}  // namespace vantory::password_manager
