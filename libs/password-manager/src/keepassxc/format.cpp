#include "keepassxc/format.h"

#include "csv/csv.h"
#include "csv/line_parser.h"
#include "identifier.h"
#include "vantory/url/url.h"
#include "vantory/util/date_time.h"

namespace vantory::password_manager::keepassxc {

namespace {

// The next column's value (csv::present).
std::optional<std::string> value_of(csv::LineParser& fields) { return csv::present(fields.next()); }

}  // namespace

util::Result<ExportSlice, ParseElementError> Format::parse_line(std::string_view record) {
  csv::LineParser fields(record);
  fields.skip();  // Group
  const auto title = value_of(fields);
  if (!title) return util::Err{MissingTitle{}};
  const auto username = value_of(fields);
  if (!username) return util::Err{MissingUsername{{*title}}};
  fields.skip();  // Password: never copied
  const auto url = value_of(fields);
  if (!url) return util::Err{MissingUrl{{*title}}};
  fields.skip();  // Notes
  fields.skip();  // TOTP
  fields.skip();  // Icon
  const auto last_modified = value_of(fields);
  if (!last_modified) return util::Err{MissingLastModified{{*title}}};

  ParsedIdentifier id = parse_identifier({*username, Origin::explicit_});
  auto parsed_url = url::Url::parse(*url);
  if (!parsed_url) return util::Err{InvalidUrl{{*title, std::string(parsed_url.error().text())}}};
  const auto modified = util::parse_rfc3339(*last_modified);
  if (!modified) return util::Err{InvalidLastModified{{*title, modified.error().to_string()}}};

  return ExportSlice{std::move(id.username), std::move(id.email),
                     ServiceValues{std::move(parsed_url).value(), std::nullopt},
                     ExportValue<util::DateTime>{*modified, Origin::inferred}};
}

}  // namespace vantory::password_manager::keepassxc
