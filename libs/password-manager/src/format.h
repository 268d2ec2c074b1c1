// The export formats, one adapter each, in the order of ExportFormat.
//
// An adapter gives its format's name on the wire and for people, its header
// columns (also the order in which a row's fields are read), the wrappers
// that tag its file and row errors, and parse_line, which turns one record
// into a row. The export file's code visits the adapter of a file's format
// and never names a format itself; a new format is a new adapter and one
// entry in FormatAdapter (and in ExportFormat and the two error unions,
// which the checks below hold to the same order).
#pragma once

#include <array>
#include <concepts>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "apple_passwords/format.h"
#include "csv/csv.h"
#include "keepassxc/format.h"
#include "vantory/password_manager/error.h"
#include "vantory/password_manager/export_file.h"

namespace vantory::password_manager {

template <class F>
concept ExportFormatAdapter = requires(std::string_view record) {
  { F::name } -> std::convertible_to<std::string_view>;
  { F::display_name } -> std::convertible_to<std::string_view>;
  {std::span<const std::string_view>(F::columns)};
  {typename F::FileError{}};
  {typename F::ElementError{}};
  { F::parse_line(record).has_value() } -> std::same_as<bool>;
};

using FormatAdapter = std::variant<apple_passwords::Format, keepassxc::Format>;

namespace detail {

template <std::size_t... I>
consteval bool formats_line_up(std::index_sequence<I...>) {
  using Alternatives = FormatAdapter;
  return (... && [] {
    using F = std::variant_alternative_t<I, Alternatives>;
    static_assert(ExportFormatAdapter<F>);
    return F::name == export_format_names[I] && F::FileError::tag == F::name && F::ElementError::tag == F::name &&
           std::is_same_v<std::variant_alternative_t<I, ExportFileParseFileError>, typename F::FileError> &&
           std::is_same_v<std::variant_alternative_t<I, ExportFileParseElementError>, typename F::ElementError>;
  }());
}

}  // namespace detail

static_assert(std::variant_size_v<FormatAdapter> == export_format_names.size() &&
                  std::variant_size_v<ExportFileParseElementError> == export_format_names.size() &&
                  std::variant_size_v<ExportFileParseFileError> == export_format_names.size() + 1,
              "every export format has one adapter and one wrapper of each error");
static_assert(detail::formats_line_up(std::make_index_sequence<std::variant_size_v<FormatAdapter>>{}),
              "the adapters, the format names and the error wrappers stand in one order");

// The adapter of a format.
inline FormatAdapter adapter_of(ExportFormat format) {
  static constexpr auto adapters = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<FormatAdapter, sizeof...(I)>{FormatAdapter(std::in_place_index<I>)...};
  }
  (std::make_index_sequence<std::variant_size_v<FormatAdapter>>{});
  return adapters[static_cast<std::size_t>(format)];
}

// A ".csv" file whose first line is the format's header.
template <ExportFormatAdapter F>
bool is_export_of(const std::filesystem::path& path) {
  return csv::is_export_with_columns(path, F::columns);
}

}  // namespace vantory::password_manager
