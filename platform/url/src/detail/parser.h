// The basic URL parser (without state override).
#pragma once

#include <string>
#include <string_view>

#include "detail/url_parts.h"
#include "vantory/url/parse_error.h"
#include "vantory/url/url.h"
#include "vantory/util/result.h"

namespace vantory::url::detail {

// Working strings of one parse. Kept per thread and reused, so that parsing
// allocates nothing but the finished href once their capacity has grown.
struct ParseScratch {
  UrlParts url;         // the result
  std::string buffer;   // the standard's buffer
  std::string cleaned;  // the input without tabs and newlines, when it had some
  std::string decoded;  // a percent-decoded host
};

// Parses input, against base when given, into scratch.url.
util::Result<void, ParseError> parse_url(std::string_view input, const Url* base, ParseScratch& scratch);

// Removes ASCII tab and newline characters (which the standard ignores
// anywhere in an input) into scratch when there are any; returns the text to use.
std::string_view without_tabs_and_newlines(std::string_view input, std::string& scratch);

}  // namespace vantory::url::detail
