// UrlParts: the URL record while it is being parsed or changed, one string per
// component. Url serializes it into one href.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "detail/scheme.h"
#include "vantory/url/url.h"

namespace vantory::url::detail {

struct UrlParts {
  std::string scheme;
  SchemeType scheme_type = SchemeType::NotSpecial;
  std::string username;
  std::string password;
  std::string host;  // serialized; IPv6 with brackets
  HostKind host_kind = HostKind::None;
  std::optional<std::uint16_t> port;
  // An opaque path as it is, or the path segments each preceded by '/': the
  // empty list is "", [""] is "/", ["a", ""] is "/a/".
  std::string path;
  bool opaque_path = false;
  std::string query;
  bool has_query = false;
  std::string fragment;
  bool has_fragment = false;

  bool is_special() const noexcept { return scheme_type != SchemeType::NotSpecial; }

  // Keeps the strings' capacity, so a reused record parses without allocating.
  void clear() noexcept {
    scheme.clear();
    scheme_type = SchemeType::NotSpecial;
    username.clear();
    password.clear();
    host.clear();
    host_kind = HostKind::None;
    port.reset();
    path.clear();
    opaque_path = false;
    query.clear();
    has_query = false;
    fragment.clear();
    has_fragment = false;
  }
};

}  // namespace vantory::url::detail
