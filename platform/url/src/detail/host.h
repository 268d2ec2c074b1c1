// The host parser: domains, IPv4 and IPv6 addresses, opaque hosts.
#pragma once

#include <string>
#include <string_view>

#include "vantory/url/parse_error.h"
#include "vantory/url/url.h"
#include "vantory/util/result.h"

namespace vantory::url::detail {

// Parses input (the host text of a URL) and writes its serialization into out.
// not_special: the URL's scheme is not special, so a host that is no IPv6
// address is kept opaque. scratch holds a percent-decoded domain.
util::Result<HostKind, ParseError> parse_host(std::string_view input, bool not_special, std::string& out,
                                              std::string& scratch);

}  // namespace vantory::url::detail
