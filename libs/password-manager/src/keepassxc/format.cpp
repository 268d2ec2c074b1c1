#include "keepassxc/format.h"

#include "csv/csv.h"
#include "csv/line_parser.h"
#include "identifier.h"
#include "vantory/url/url.h"
#include "vantory/util/date_time.h"

namespace vantory::password_manager::keepassxc {

namespace {

// The next column's value when it is not empty, as a view (csv::present).
std::optional<std::string_view> value_of(csv::LineParser& fields, std::string& scratch) {
  const auto field = fields.next_view(scratch);
  if (!field || field->empty()) return std::nullopt;
  return field;
}

}  // namespace

util::Result<ExportSlice, ParseElementError> Format::parse_line(std::string_view record) {
  // Most values are views into the record; one that is not a single run of
  // it (an escaped quote, dropped white space) is put together in its own
  // string.
  std::string title_text, username_text, url_text, modified_text;
  csv::LineParser fields(record);
  fields.skip();  // Group
  const auto title = value_of(fields, title_text);
  if (!title) return util::Err{MissingTitle{}};
  const auto username = value_of(fields, username_text);
  if (!username) return util::Err{MissingUsername{{std::string(*title)}}};
  fields.skip();  // Password: never copied
  const auto url = value_of(fields, url_text);
  if (!url) return util::Err{MissingUrl{{std::string(*title)}}};
  fields.skip();  // Notes
  fields.skip();  // TOTP
  fields.skip();  // Icon
  const auto last_modified = value_of(fields, modified_text);
  if (!last_modified) return util::Err{MissingLastModified{{std::string(*title)}}};

  ParsedIdentifier id = parse_identifier({std::string(*username), Origin::explicit_});
  auto parsed_url = url::Url::parse(*url);
  if (!parsed_url) return util::Err{InvalidUrl{{std::string(*title), std::string(parsed_url.error().text())}}};
  const auto modified = util::parse_rfc3339(*last_modified);
  if (!modified) return util::Err{InvalidLastModified{{std::string(*title), modified.error().to_string()}}};

  return ExportSlice{std::move(id.username), std::move(id.email),
                     ServiceValues{std::move(parsed_url).value(), std::nullopt},
                     ExportValue<util::DateTime>{*modified, Origin::inferred}};
}

}  // namespace vantory::password_manager::keepassxc
