// Domain to ASCII: UTS #46 processing through ICU, with the options the URL
// Standard asks for.
#pragma once

#include <string>
#include <string_view>

#include "vantory/url/parse_error.h"
#include "vantory/util/result.h"

namespace vantory::url::detail {

// Maps a (percent-decoded, UTF-8) domain to its ASCII form, replacing out.
// Fails when IDNA processing reports an error the URL Standard does not
// ignore, or when nothing is left.
util::Result<void, ParseError> domain_to_ascii(std::string_view domain, std::string& out);

}  // namespace vantory::url::detail
