#pragma once

#include <optional>
#include <string>
#include <variant>

#include "vantory/core/data_source/password_manager/meta.h"
#include "vantory/password_manager/error.h"

namespace vantory::core::data_source::password_manager {

struct FormatMismatch {
  ExportMeta expected;  // the configured file
  ExportMeta found;     // the file as recognised now
  static constexpr std::string_view json_name = "MismatchedFormat";
  static constexpr auto json_fields() {
    return std::tuple{util::json::field("expected", &FormatMismatch::expected),
                      util::json::field("found", &FormatMismatch::found)};
  }
};

struct UnknownFormat {
  static constexpr std::string_view tag = "unknown_format";
};
struct MismatchedFormat {
  static constexpr std::string_view tag = "mismatched_format";
  FormatMismatch details;
};
using BootstrapError = std::variant<UnknownFormat, MismatchedFormat>;

struct ParseFile {
  static constexpr std::string_view tag = "parse_file";
  pm::ExportFileParseFileError details;
};
using EstimateTaskSizeError = std::variant<ParseFile>;

// The parse task stopped on a broken invariant or was cancelled (the
// runtime's text goes to the diagnostic log).
struct Join {
  static constexpr std::string_view tag = "join";
};
using CollectError = std::variant<ParseFile, Join>;

struct ParseElement {
  static constexpr std::string_view tag = "parse_element";
  pm::ExportFileParseElementError details;
};
struct NoServiceHintDetails {
  std::optional<std::string> identity;
  static constexpr std::string_view json_name = "NoServiceHint";
  static constexpr auto json_fields() {
    return std::tuple{util::json::field("identity", &NoServiceHintDetails::identity)};
  }
};
// A row whose address has no domain name and that has no service name.
struct NoServiceHint {
  static constexpr std::string_view tag = "no_service_hint";
  NoServiceHintDetails details;
};
using CollectElementError = std::variant<ParseElement, NoServiceHint>;

}  // namespace vantory::core::data_source::password_manager
