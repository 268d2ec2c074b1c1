/*
 * Keeps a URL as one serialized href plus 32-bit offsets, so every getter returns a view into that
 * string without copying. Parsing fills a per-thread UrlParts record, and from_parts serializes
 * it, recording offsets as it appends. Each setter copies the components out with to_parts,
 * replaces one, percent-encoded, and rebuilds the href with from_parts. The getters rely on that
 * layout: "//" right after "scheme:" when there is a host, and "@" right before the host when
 * there are credentials.
 */
#include "vantory/url/url.h"

#include <limits>

#include "detail/ascii.h"
#include "detail/parser.h"
#include "detail/percent_encode.h"
#include "detail/scheme.h"
#include "detail/url_parts.h"
#include "vantory/util/broken_invariant.h"

namespace vantory::url {

using detail::SchemeType;
using detail::UrlParts;

namespace {

// Keeps every offset, up to the href's size, below the largest 32-bit value.
constexpr std::size_t max_href_size = std::numeric_limits<std::uint32_t>::max() - 1;

void append_port(std::uint16_t port, std::string& out) {
  // Five digits cover any 16-bit port. Digits come out lowest first and are written reversed, so
  // 8080 is collected as "0808" and appended as "8080"; port 0 gives "0".
  char digits[5];
  std::size_t n = 0;
  unsigned value = port;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

std::uint32_t offset(const std::string& s) { return static_cast<std::uint32_t>(s.size()); }

// Separators around the components: ":", "//" (or "/."), ":" and "@" of
// credentials, ":" and five port digits, "?", "#".
constexpr std::size_t separators = 1 + 2 + 2 + 6 + 1 + 1;

// This is an upper bound, since all separators are counted: scheme "a" and path "b" give 1 + 1 +
// 13 = 15 for the 3-character "a:b".
std::size_t serialized_size_bound(const UrlParts& p) {
  return p.scheme.size() + p.username.size() + p.password.size() + p.host.size() + p.path.size() + p.query.size() +
         p.fragment.size() + separators;
}

}  // namespace

util::Result<Url, ParseError> Url::parse(std::string_view input) { return parse_with(input, nullptr); }

util::Result<Url, ParseError> Url::parse(std::string_view input, const Url& base) { return parse_with(input, &base); }

util::Result<Url, ParseError> Url::parse_with(std::string_view input, const Url* base) {
  // Reused by every parse on this thread, so its strings keep their capacity; from_parts copies
  // the result out before a later parse overwrites it.
  thread_local detail::ParseScratch scratch;
  TRY(detail::parse_url(input, base, scratch));
  // Checked here so that overlong input becomes a too_long error instead of reaching the throw in
  // from_parts.
  if (serialized_size_bound(scratch.url) > max_href_size) {
    return util::Err{ParseError{ParseErrorKind::too_long}};
  }
  return from_parts(scratch.url);
}

Url Url::from_parts(const UrlParts& p) {
  Url url;
  std::string& h = url.href_;
  // Offsets are 32-bit; parse_with refuses longer input, so only a setter
  // given gigabytes gets here.
  const std::size_t size = serialized_size_bound(p);
  if (size > max_href_size) throw util::BrokenInvariant("URL too long");
  h.reserve(size);
  h += p.scheme;
  url.scheme_end_ = offset(h);
  h += ':';
  if (p.host_kind != HostKind::None) {
    h += "//";
    if (!p.username.empty() || !p.password.empty()) {
      h += p.username;
      url.username_end_ = offset(h);
      if (!p.password.empty()) {
        h += ':';
        h += p.password;
      }
      h += '@';
    } else {
      url.username_end_ = offset(h);
    }
    url.host_begin_ = offset(h);
    h += p.host;
    url.host_end_ = offset(h);
    if (p.port) {
      h += ':';
      append_port(*p.port, h);
    }
  } else {
    // With no authority, all three authority offsets sit right after "scheme:", so username,
    // password and hostname read as empty.
    url.username_end_ = url.host_begin_ = url.host_end_ = offset(h);
    // Without a host, a path starting with an empty segment would read as
    // "//host": keep it apart.
    if (!p.opaque_path && p.path.size() > 1 && p.path[0] == '/' && p.path[1] == '/') h += "/.";
  }
  url.path_begin_ = offset(h);
  h += p.path;
  if (p.has_query) {
    url.query_begin_ = offset(h);
    h += '?';
    h += p.query;
  }
  if (p.has_fragment) {
    url.fragment_begin_ = offset(h);
    h += '#';
    h += p.fragment;
  }
  url.port_ = p.port;
  url.host_kind_ = p.host_kind;
  url.opaque_path_ = p.opaque_path;
  return url;
}

void Url::to_parts(UrlParts& p) const {
  p.clear();
  // Copies each component out of href_; the scheme type is derived again from the scheme text.
  p.scheme.assign(scheme());
  p.scheme_type = detail::scheme_type(p.scheme);
  p.username.assign(username());
  p.password.assign(password());
  p.host.assign(hostname());
  p.host_kind = host_kind_;
  p.port = port_;
  p.path.assign(pathname());
  p.opaque_path = opaque_path_;
  if (const auto q = query()) {
    p.has_query = true;
    p.query.assign(*q);
  }
  if (const auto f = fragment()) {
    p.has_fragment = true;
    p.fragment.assign(*f);
  }
}

bool Url::cannot_have_credentials() const noexcept {
  // No host, an empty host or the file scheme refuse credentials, and the credential setters then
  // do nothing.
  return host_kind_ == HostKind::None || host_kind_ == HostKind::Empty || scheme() == "file";
}

std::uint32_t Url::query_end() const noexcept { return fragment_begin_ != absent ? fragment_begin_ : offset(href_); }

std::uint32_t Url::path_end() const noexcept { return query_begin_ != absent ? query_begin_ : query_end(); }

std::string_view Url::protocol() const noexcept { return std::string_view(href_).substr(0, scheme_end_ + 1); }

std::string_view Url::scheme() const noexcept { return std::string_view(href_).substr(0, scheme_end_); }

std::string_view Url::username() const noexcept {
  if (host_kind_ == HostKind::None) return {};
  const std::uint32_t begin = scheme_end_ + 3;  // after "://"
  return std::string_view(href_).substr(begin, username_end_ - begin);
}

std::string_view Url::password() const noexcept {
  // A password needs ':' at username_end_ and '@' before host_begin_; its length leaves out both,
  // so "u:pw@" gives "pw".
  if (username_end_ + 1 < host_begin_ && href_[username_end_] == ':') {
    return std::string_view(href_).substr(username_end_ + 1, host_begin_ - username_end_ - 2);
  }
  return {};
}

std::string_view Url::hostname() const noexcept {
  return std::string_view(href_).substr(host_begin_, host_end_ - host_begin_);
}

std::string_view Url::port_text() const noexcept {
  if (!port_) return {};
  // The port's digits start after the ':' at host_end_ and run up to the first non-digit.
  std::uint32_t end = host_end_ + 1;
  while (end < href_.size() && detail::is_ascii_digit(href_[end])) ++end;
  return std::string_view(href_).substr(host_end_ + 1, end - host_end_ - 1);
}

std::string_view Url::host() const noexcept {
  const std::string_view port = port_text();
  const std::size_t end = port_ ? host_end_ + 1 + port.size() : host_end_;
  return std::string_view(href_).substr(host_begin_, end - host_begin_);
}

std::string_view Url::pathname() const noexcept {
  return std::string_view(href_).substr(path_begin_, path_end() - path_begin_);
}

std::optional<std::string_view> Url::query() const noexcept {
  if (query_begin_ == absent) return std::nullopt;
  return std::string_view(href_).substr(query_begin_ + 1, query_end() - query_begin_ - 1);
}

std::string_view Url::search() const noexcept {
  // search and hash return empty both when the part is absent and when it is only "?" or "#";
  // query() and fragment() tell those cases apart.
  if (query_begin_ == absent || query_end() - query_begin_ == 1) return {};
  return std::string_view(href_).substr(query_begin_, query_end() - query_begin_);
}

std::optional<std::string_view> Url::fragment() const noexcept {
  if (fragment_begin_ == absent) return std::nullopt;
  return std::string_view(href_).substr(fragment_begin_ + 1);
}

std::string_view Url::hash() const noexcept {
  if (fragment_begin_ == absent || fragment_begin_ + 1 == href_.size()) return {};
  return std::string_view(href_).substr(fragment_begin_);
}

std::string Url::origin() const {
  switch (detail::scheme_type(scheme())) {
    case SchemeType::Http:
    case SchemeType::Https:
    case SchemeType::Ws:
    case SchemeType::Wss:
    case SchemeType::Ftp: {
      std::string out;
      out.reserve(scheme_end_ + 3 + host().size());
      out += scheme();
      out += "://";
      out += host();
      return out;
    }
    case SchemeType::File: break;
    case SchemeType::NotSpecial:
      // A blob: URL has the origin of the web address it wraps.
      if (scheme() == "blob") {
        // The blob's path is parsed on its own; only an http or https inner URL lends its origin,
        // and a failed parse gives "null".
        const auto inner = parse(pathname());
        if (inner) {
          const SchemeType type = detail::scheme_type(inner->scheme());
          if (type == SchemeType::Http || type == SchemeType::Https) return inner->origin();
        }
      }
      break;
  }
  return "null";
}

Url Url::without_credentials_query_and_fragment() const {
  Url out;
  const std::uint32_t end = path_end();
  // When host_begin_ sits right after "://", there are no credentials, so truncating at the path's
  // end keeps every offset valid.
  if (host_kind_ == HostKind::None || host_begin_ == scheme_end_ + 3) {
    // No credentials to drop: the address up to its path.
    out = *this;
    out.href_.resize(end);
  } else {
    // "scheme://" then host, port and path, without "user:password@".
    const std::uint32_t shift = host_begin_ - (scheme_end_ + 3);
    out.href_.reserve(end - shift);
    out.href_.append(href_, 0, scheme_end_ + 3);
    out.href_.append(href_, host_begin_, end - host_begin_);
    out.scheme_end_ = scheme_end_;
    out.username_end_ = out.host_begin_ = scheme_end_ + 3;
    out.host_end_ = host_end_ - shift;
    out.path_begin_ = path_begin_ - shift;
    out.port_ = port_;
    out.host_kind_ = host_kind_;
    out.opaque_path_ = opaque_path_;
  }
  // Cleared in both branches, since the truncated href no longer holds a query or a fragment.
  out.query_begin_ = absent;
  out.fragment_begin_ = absent;
  return out;
}

// Each setter writes the address anew; one that would change nothing
// returns at once (removing what is not there is common).

void Url::set_username(std::string_view value) {
  // Setting an empty username when there is none would leave the href unchanged, so it is skipped.
  if (cannot_have_credentials() || (value.empty() && username().empty())) return;
  UrlParts parts;
  to_parts(parts);
  parts.username.clear();
  // Encoded with the userinfo set, so "a@b" is stored as "a%40b".
  detail::percent_encode_append(value, detail::userinfo_set, parts.username);
  *this = from_parts(parts);
}

void Url::set_password(std::string_view value) {
  if (cannot_have_credentials() || (value.empty() && password().empty())) return;
  UrlParts parts;
  to_parts(parts);
  parts.password.clear();
  detail::percent_encode_append(value, detail::userinfo_set, parts.password);
  *this = from_parts(parts);
}

void Url::set_query(std::optional<std::string_view> value) {
  // nullopt removes the query, while an empty view keeps a "?" with nothing after it; only
  // removing an absent query is skipped.
  if (!value && !query()) return;
  UrlParts parts;
  to_parts(parts);
  parts.query.clear();
  parts.has_query = value.has_value();
  if (value) {
    // Special schemes also encode '\'' in the query.
    detail::percent_encode_append(*value, parts.is_special() ? detail::special_query_set : detail::query_set,
                                  parts.query);
  }
  *this = from_parts(parts);
}

void Url::set_fragment(std::optional<std::string_view> value) {
  if (!value && !fragment()) return;
  UrlParts parts;
  to_parts(parts);
  parts.fragment.clear();
  parts.has_fragment = value.has_value();
  if (value) detail::percent_encode_append(*value, detail::fragment_set, parts.fragment);
  *this = from_parts(parts);
}

void Url::set_search(std::string_view value) {
  if (value.empty()) {
    set_query(std::nullopt);
    return;
  }
  // Only one leading '?' is dropped, so "?" alone sets a present but empty query rather than
  // removing it.
  if (value.front() == '?') value.remove_prefix(1);
  std::string scratch;
  // Tabs and newlines are dropped before encoding; scratch holds the cleaned copy only during this
  // call.
  set_query(detail::without_tabs_and_newlines(value, scratch));
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) {
    set_fragment(std::nullopt);
    return;
  }
  if (value.front() == '#') value.remove_prefix(1);
  std::string scratch;
  set_fragment(detail::without_tabs_and_newlines(value, scratch));
}

}  // namespace vantory::url
