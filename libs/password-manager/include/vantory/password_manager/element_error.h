// Why one row of an export could not be read: the cases each format draws
// its row errors from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vantory/util/json/tagged.h"

namespace vantory::password_manager {

struct ElementTitle {
  std::string element_title;
  static constexpr std::array json_keys{"element_title"};
};

struct ElementTitleAndReason {
  std::string element_title;
  std::string reason;
  static constexpr std::array json_keys{"element_title", "reason"};
};

using MissingTitle = util::json::Tagged<"missing_title">;
using MissingUsername = util::json::Tagged<"missing_username", ElementTitle>;
using MissingUrl = util::json::Tagged<"missing_url", ElementTitle>;
using MissingLastModified = util::json::Tagged<"missing_last_modified", ElementTitle>;
using InvalidUrl = util::json::Tagged<"invalid_url", ElementTitleAndReason>;
using InvalidLastModified = util::json::Tagged<"invalid_last_modified", ElementTitleAndReason>;

// A record too long to keep in memory (csv::max_record_bytes), skipped;
// the line of the file where it begins. Only the reader gives it, never a
// row parser.
struct RecordLine {
  std::uint64_t line = 0;
  static constexpr std::array json_keys{"line"};
};
using RecordTooLong = util::json::Tagged<"record_too_long", RecordLine>;

}  // namespace vantory::password_manager
