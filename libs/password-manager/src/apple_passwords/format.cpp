/*
 * Turns one Apple Passwords record into an ExportSlice. The title is split into a name and a
 * parenthesised identifier, which stand in when the URL or Username column is empty. The chosen
 * identity goes through parse_identifier to fill the user name or the e-mail, and the chosen
 * service text goes through service_of to become a URL or, failing that, a name.
 */
#include "apple_passwords/format.h"

#include "csv/csv.h"
#include "csv/line_parser.h"
#include "identifier.h"
#include "vantory/url/url.h"
#include "vantory/util/text.h"

namespace vantory::password_manager::apple_passwords {

namespace {

// Empty text counts as absent, so a title such as "(bob)" yields no name.
std::optional<std::string> non_empty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// "Name (identifier)": the site and the account that a title often names.
struct TitleParts {
  std::optional<std::string> name;
  std::optional<std::string> identifier;
};

// For "Example (bob)" the name is "Example" and the identifier is "bob". Without a closing
// parenthesis the identifier runs to the end of the title, and a title with no "(" gives neither
// part.
TitleParts split_title(std::string_view title) {
  const auto open = title.find('(');
  if (open == std::string_view::npos) return {};
  const auto close = title.find(')', open + 1);
  const std::string_view inside =
      title.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  return {non_empty(util::trim_unicode_white_space(title.substr(0, open))),
          non_empty(util::trim_unicode_white_space(inside))};
}

constexpr std::string_view http_prefix = "http";
constexpr std::string_view default_scheme = "https://";

// An address as it stands when it names its scheme, else as an HTTPS one;
// what does not parse is a service name.
ServiceValues service_of(std::string_view text) {
  auto parsed = text.substr(0, http_prefix.size()) == http_prefix
                    ? url::Url::parse(text)
                    : url::Url::parse(std::string(default_scheme).append(text));
  if (parsed) return {std::move(parsed).value(), std::nullopt};
  return {std::nullopt, std::string(text)};
}

}  // namespace

util::Result<ExportSlice, ParseElementError> Format::parse_line(std::string_view record) {
  csv::LineParser fields(record);
  const auto title = fields.next();
  // Only a missing Title field fails here. An empty one is kept, since the title is not passed
  // through present.
  if (!title) return util::Err{MissingTitle{}};
  const auto url = csv::present(fields.next());
  const auto username = csv::present(fields.next());

  TitleParts parts = split_title(*title);
  std::optional<std::string> service = url ? url : std::move(parts.name);
  // A missing service is reported before a missing identity, and the error carries the raw title.
  if (!service) return util::Err{MissingUrl{{*title}}};

  std::optional<ExportValue<std::string>> identifier;
  if (username) {
    identifier = ExportValue<std::string>{*username, Origin::explicit_};
  } else if (parts.identifier) {
    identifier = ExportValue<std::string>{std::move(*parts.identifier), Origin::inferred};
  } else {
    return util::Err{MissingUsername{{*title}}};
  }

  ParsedIdentifier id = parse_identifier(std::move(*identifier));
  return ExportSlice{std::move(id.username), std::move(id.email), service_of(*service), std::nullopt};
}

}  // namespace vantory::password_manager::apple_passwords
