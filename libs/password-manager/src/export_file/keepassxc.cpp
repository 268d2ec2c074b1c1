/*
 * Turns each record of a KeePassXC export into an ExportSlice: columns are read in header order,
 * and only title, username, URL and last-modified time are kept. parse hands a row parser to
 * csv::parse_file that reports too-long records and field errors as KeePassXC row errors.
 */
#include "vantory/password_manager/export_file/keepassxc.h"

#include "vantory/password_manager/util/parse/identifier.h"
#include "vantory/url/url.h"
#include "vantory/util/date_time.h"

namespace vantory::password_manager::keepassxc {

namespace {

// The next column's value (csv::present).
std::optional<std::string> value_of(csv::LineParser& fields) { return csv::present(fields.next()); }

}  // namespace

bool detect(const std::filesystem::path& path) { return csv::is_export_with_columns(path, columns); }

util::Result<std::uint64_t, ParseFileError> count_elements(const std::filesystem::path& path) {
  return csv::count_rows(path);
}

// Every value_of call consumes one column, so unused columns are still read in place to keep later
// ones aligned. A missing value stops the row, and each error after the title names it.
util::Result<ExportSlice, ParseElementError> parse_line(std::string_view record) {
  csv::LineParser fields(record);
  value_of(fields);  // Group
  const auto title = value_of(fields);
  if (!title) return util::Err{MissingTitle{}};
  const auto username = value_of(fields);
  if (!username) return util::Err{MissingUsername{{*title}}};
  value_of(fields);  // Password
  const auto url = value_of(fields);
  if (!url) return util::Err{MissingUrl{{*title}}};
  value_of(fields);  // Notes
  value_of(fields);  // TOTP
  value_of(fields);  // Icon
  const auto last_modified = value_of(fields);
  if (!last_modified) return util::Err{MissingLastModified{{*title}}};

  // The username column is split into the slice's username and email.
  ParsedIdentifier id = parse_identifier({*username, Origin::Explicit});
  auto parsed_url = url::Url::parse(*url);
  if (!parsed_url) return util::Err{InvalidUrl{{*title, std::string(parsed_url.error().text())}}};
  const auto modified = util::parse_rfc3339(*last_modified);
  if (!modified) return util::Err{InvalidLastModified{{*title, modified.error().to_string()}}};

  // The time is marked Inferred, while the username was Explicit.
  return ExportSlice{std::move(id.username), std::move(id.email),
                     ServiceValues{std::move(parsed_url).value(), std::nullopt},
                     ExportValue<util::DateTime>{*modified, Origin::Inferred}};
}

util::Result<csv::ReadOutcome, ParseFileError> parse(const std::filesystem::path& path,
                                                     const runtime::Sender<ExportRow>& sender,
                                                     std::stop_token stop) {
  return csv::parse_file(
      path, sender,
      [](const csv::Record& record) -> ExportRow {
        // Only the reader knows a record was too long to keep, and its text is empty, so it fails
        // with its line before parse_line.
        if (record.too_long) return util::Err{KeePassXcElementError{RecordTooLong{{record.line}}}};
        return parse_line(record.text).map_error(
            [](ParseElementError e) -> ExportFileParseElementError { return KeePassXcElementError{std::move(e)}; });
      },
      std::move(stop));
}

}  // namespace vantory::password_manager::keepassxc
