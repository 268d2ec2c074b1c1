#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "vantory/core/data_source/password_manager/meta.h"
#include "vantory/password_manager/error.h"
#include "vantory/util/json/tagged.h"

namespace vantory::core::data_source::password_manager {

struct FormatMismatch {
  ExportMeta expected;  // the configured file
  ExportMeta found;     // the file as recognised now
  static constexpr std::array json_keys{"expected", "found"};
};

using UnknownFormat = util::json::Tagged<"unknown_format">;
using MismatchedFormat = util::json::Tagged<"mismatched_format", FormatMismatch>;
using BootstrapError = std::variant<UnknownFormat, MismatchedFormat>;

using ParseFile = util::json::Tagged<"parse_file", pm::ExportFileParseFileError>;
using EstimateTaskSizeError = std::variant<ParseFile>;

// The parse task stopped on a broken invariant or was cancelled (the
// runtime's text goes to the diagnostic log).
using Join = util::json::Tagged<"join">;
using CollectError = std::variant<ParseFile, Join>;

using ParseElement = util::json::Tagged<"parse_element", pm::ExportFileParseElementError>;
struct NoServiceHintDetails {
  std::optional<std::string> identity;
  static constexpr std::array json_keys{"identity"};
};
// A row whose address has no domain name and that has no service name.
using NoServiceHint = util::json::Tagged<"no_service_hint", NoServiceHintDetails>;
using CollectElementError = std::variant<ParseElement, NoServiceHint>;

}  // namespace vantory::core::data_source::password_manager
