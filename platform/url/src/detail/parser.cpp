/*
 * Runs the URL Standard's basic parser as a state machine, writing the components of one address
 * into scratch.url. Leading and trailing C0 controls and spaces are trimmed first, and tabs and
 * newlines are removed, into scratch.cleaned when any are present. The loop walks the index p: a
 * state either consumes one code point, or moves p back so that the next state re-reads it, or
 * jumps p over a whole run such as an authority, a path segment or the query. base is read only
 * for relative references and file URLs. buffer carries a Windows drive letter from the file host
 * state into the path.
 */
#include "detail/parser.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "detail/ascii.h"
#include "detail/host.h"
#include "detail/percent_encode.h"

namespace vantory::url::detail {
namespace {

// Cannot clash with a byte, because at() returns bytes as unsigned char values 0 to 255.
constexpr int eof = -1;

// The states by the URL standard's names for them.
// NOLINTBEGIN(readability-identifier-naming)
enum class State : std::uint8_t {
  SchemeStart,  // with the scheme
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,  // with host and port
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};
// NOLINTEND(readability-identifier-naming)

constexpr std::uint32_t max_port = 65535;

// Covers every byte from 0x00 to 0x20, which are the C0 controls and space.
constexpr bool is_c0_control_or_space(char c) noexcept { return static_cast<unsigned char>(c) <= 0x20; }

// '|' is accepted as a drive separator; the Path state rewrites it to ':' in the first segment.
constexpr bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// "C:" followed by the end or a path delimiter.
constexpr bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// The serialized path's first segment is a normalized drive letter ("/C:").
constexpr bool path_starts_with_drive(std::string_view path) noexcept {
  // The drive must be a whole segment: "/C:" and "/C:/x" match, "/C:x" does not.
  return path.size() >= 3 && path[0] == '/' && is_ascii_alpha(path[1]) && path[2] == ':' &&
         (path.size() == 3 || path[3] == '/');
}

bool is_single_dot_segment(std::string_view s) noexcept { return s == "." || ascii_iequals(s, "%2e"); }

// Switching on the size picks which of the encoded forms can apply.
bool is_double_dot_segment(std::string_view s) noexcept {
  switch (s.size()) {
    case 2: return s == "..";
    case 4: return ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.");
    case 6: return ascii_iequals(s, "%2e%2e");
    default: return false;
  }
}

// Removes the last segment by cutting at the last '/': "/a/b" becomes "/a", "/a" becomes "", and
// an empty path is left alone.
void shorten_path(UrlParts& url) {
  // A file URL keeps its drive letter: file:///C:/.. stays file:///C:/.
  if (url.scheme_type == SchemeType::File && url.path.size() >= 3 && url.path.find('/', 1) == std::string::npos &&
      path_starts_with_drive(url.path)) {
    return;
  }
  const std::size_t last = url.path.rfind('/');
  if (last != std::string::npos) url.path.resize(last);
}

// Keeps scheme_type in step with scheme, since later states test scheme_type.
void set_scheme(UrlParts& url, std::string_view scheme) {
  url.scheme.assign(scheme);
  url.scheme_type = scheme_type(url.scheme);
}

// hostname() is used rather than host(), so the port travels separately and is not copied into the
// host.
void copy_authority(UrlParts& url, const Url& base) {
  url.username.assign(base.username());
  url.password.assign(base.password());
  url.host.assign(base.hostname());
  url.host_kind = base.host_kind();
  url.port = base.port();
}

// has_query keeps an absent query apart from an empty one.
void copy_query(UrlParts& url, const Url& base) {
  const auto query = base.query();
  url.has_query = query.has_value();
  url.query.assign(query.value_or(std::string_view{}));
}

// Clearing replaces any query copied from base.
void start_query(UrlParts& url) {
  url.query.clear();
  url.has_query = true;
}

void start_fragment(UrlParts& url) {
  url.fragment.clear();
  url.has_fragment = true;
}

// Bytes that end a path segment: '/', '?', '#' always; '\\' in special URLs.
enum PathStop : std::uint8_t { stop_always = 1, stop_special = 2 };

// '\\' gets its own flag because it ends a segment only in special URLs.
constexpr std::array<std::uint8_t, 256> make_path_stops() {
  std::array<std::uint8_t, 256> table{};
  table['/'] = table['?'] = table['#'] = stop_always;
  table['\\'] = stop_special;
  return table;
}
inline constexpr std::array<std::uint8_t, 256> path_stops = make_path_stops();

// Appends input from `from` to the next segment end to out, percent-encoded;
// returns where it stopped.
std::size_t append_path_segment(std::string_view input, std::size_t from, bool special, std::string& out) {
  // Runs that need no encoding are appended in one call; the returned index is the stop byte, or
  // input.size() at the end.
  const std::uint8_t stops = special ? (stop_always | stop_special) : stop_always;
  std::size_t run = from, i = from;
  for (; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (path_stops[c] & stops) break;
    if (in_encode_set(c, path_set)) {
      out.append(input.data() + run, i - run);
      append_percent_encoded_byte(c, out);
      run = i + 1;
    }
  }
  out.append(input.data() + run, i - run);
  return i;
}

constexpr bool is_scheme_code_point(char c) noexcept {
  return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
}

// True when a word of eight bytes holds a byte below 0x0E: the only place a
// tab, line feed or carriage return can be.
constexpr bool may_hold_tab_or_newline(std::uint64_t word) noexcept {
  // Subtracting 0x0E from a byte below 0x0E wraps it and sets its high bit, and "& ~word" discards
  // bytes whose high bit was already set. Other control bytes below 0x0E also give true, so the
  // caller rescans those bytes one at a time.
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
  return ((word - ones * 0x0E) & ~word & high_bits) != 0;
}

constexpr bool is_tab_or_newline(char c) noexcept { return c == '\t' || c == '\n' || c == '\r'; }

util::Err<ParseError> fail(ParseErrorKind kind) { return util::Err{ParseError{kind}}; }

}  // namespace

std::string_view without_tabs_and_newlines(std::string_view input, std::string& scratch) {
  std::size_t first = 0;
  // memcpy reads each eight-byte word without any alignment requirement.
  for (; first + 8 <= input.size(); first += 8) {
    std::uint64_t word;
    std::memcpy(&word, input.data() + first, sizeof word);
    if (may_hold_tab_or_newline(word)) break;
  }
  while (first < input.size() && !is_tab_or_newline(input[first])) ++first;
  // With no tab or newline, input itself is returned and nothing is copied.
  if (first == input.size()) return input;
  scratch.assign(input.substr(0, first));
  for (char c : input.substr(first)) {
    if (!is_tab_or_newline(c)) scratch += c;
  }
  // The returned view points into scratch and stays valid only while scratch is left unchanged.
  return scratch;
}

util::Result<void, ParseError> parse_url(std::string_view raw, const Url* base, ParseScratch& scratch) {
  UrlParts& url = scratch.url;
  std::string& buffer = scratch.buffer;
  // The parts and buffer are reused across calls, so they must be cleared first.
  url.clear();
  buffer.clear();
  std::size_t begin = 0, end = raw.size();
  while (begin < end && is_c0_control_or_space(raw[begin])) ++begin;
  while (end > begin && is_c0_control_or_space(raw[end - 1])) --end;
  // input may be a view into scratch.cleaned, which must not change for the rest of the parse.
  const std::string_view input = without_tabs_and_newlines(raw.substr(begin, end - begin), scratch.cleaned);

  State state = State::SchemeStart;
  bool special = false;
  const auto n = static_cast<std::ptrdiff_t>(input.size());
  // p is signed so that a state can set it to -1 or step it back before the loop's ++p. Past the
  // end, at() yields eof.
  auto at = [&](std::ptrdiff_t i) -> int {
    return i < n ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) : eof;
  };
  auto rest = [&](std::ptrdiff_t i) { return input.substr(static_cast<std::size_t>(i)); };
  auto scheme_is = [&](std::string_view scheme) {
    set_scheme(url, scheme);
    special = url.is_special();
  };
  auto base_is_file = [&] { return base != nullptr && base->scheme() == "file"; };

  // Each pass ends with ++p. Once p reaches n, the current state sees eof; a state that leaves p
  // there, or sets p to n, ends the loop at 1215.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::SchemeStart: {
        // A scheme is an ASCII letter and scheme code points up to a ':'.
        std::ptrdiff_t colon = p;
        if (is_ascii_alpha(c)) {
          while (colon < n && is_scheme_code_point(input[static_cast<std::size_t>(colon)])) ++colon;
        }
        // "a+b:x" has a scheme, while "1:x", ":x" and "ab" have none.
        if (colon == p || at(colon) != ':') {
          // No scheme: read the whole input as a relative reference.
          state = State::NoScheme;
          // Restarts at 0, because the loop's ++p comes before the next read.
          p = -1;
          break;
        }
        url.scheme.resize(static_cast<std::size_t>(colon - p));
        for (std::size_t i = 0; i < url.scheme.size(); ++i) {
          url.scheme[i] = ascii_lower(input[static_cast<std::size_t>(p) + i]);
        }
        url.scheme_type = scheme_type(url.scheme);
        special = url.is_special();
        // p points at the ':', so the next state starts reading just after it.
        p = colon;
        if (url.scheme_type == SchemeType::File) {
          state = State::File;
        } else if (special && base != nullptr && base->scheme() == url.scheme) {
          state = State::SpecialRelativeOrAuthority;
        } else if (special) {
          state = State::SpecialAuthoritySlashes;
        } else if (at(p + 1) == '/') {
          state = State::PathOrAuthority;
          ++p;
        } else {
          // For example "mailto:x".
          url.opaque_path = true;
          state = State::OpaquePath;
        }
        break;
      }
      case State::NoScheme:
        if (base == nullptr) return fail(ParseErrorKind::relative_without_base);
        if (base->has_opaque_path()) {
          // Against a base with an opaque path, only a reference that is just a fragment is
          // allowed.
          if (c != '#') return fail(ParseErrorKind::relative_to_opaque_base);
          scheme_is(base->scheme());
          url.path.assign(base->pathname());
          url.opaque_path = true;
          copy_query(url, *base);
          start_fragment(url);
          state = State::Fragment;
        } else {
          state = base_is_file() ? State::File : State::Relative;
          // Steps back so the next state reads the same code point.
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        scheme_is(base->scheme());
        // A leading slash leaves base's path behind.
        if (c == '/' || (special && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          // The reference inherits base's authority, path and query; base's fragment is never
          // copied. At eof nothing more changes.
          copy_authority(url, *base);
          url.path.assign(base->pathname());
          copy_query(url, *base);
          if (c == '?') {
            start_query(url);
            state = State::Query;
          } else if (c == '#') {
            start_fragment(url);
            state = State::Fragment;
          } else if (c != eof) {
            url.has_query = false;
            url.query.clear();
            // Base path "/a/b" with input "c" becomes "/a/c".
            shorten_path(url);
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (special && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          // For input "/x", base's authority is kept and the path is built from scratch.
          copy_authority(url, *base);
          state = State::Path;
          --p;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        // Any number of further '/' or '\\' is skipped.
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::Authority: {
        // The authority runs to the first delimiter; credentials end at its
        // last '@' (earlier ones belong to them); the host runs to the first
        // ':' outside brackets, the port from there.
        std::ptrdiff_t stop = p;
        std::ptrdiff_t last_at = -1;
        while (stop < n) {
          const char d = input[static_cast<std::size_t>(stop)];
          if (d == '/' || d == '?' || d == '#' || (special && d == '\\')) break;
          if (d == '@') last_at = stop;
          ++stop;
        }
        if (last_at >= 0) {
          // "user@" with nothing after it has no host.
          if (last_at + 1 == stop) return fail(ParseErrorKind::missing_host);
          const std::string_view credentials =
              input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(last_at - p));
          // The first ':' splits the credentials: "u:p:q" gives user "u" and password "p:q". In
          // "a@b@c" the credentials are "a@b" and the host is "c".
          const std::size_t colon = credentials.find(':');
          percent_encode_append(credentials.substr(0, colon), userinfo_set, url.username);
          if (colon != std::string_view::npos) {
            percent_encode_append(credentials.substr(colon + 1), userinfo_set, url.password);
          }
          p = last_at + 1;
        }
        const std::string_view authority =
            input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(stop - p));
        std::size_t host_end = 0;
        bool inside_brackets = false;
        // Colons inside brackets belong to an IPv6 address.
        while (host_end < authority.size()) {
          const char d = authority[host_end];
          if (d == ':' && !inside_brackets) break;
          if (d == '[') inside_brackets = true;
          if (d == ']') inside_brackets = false;
          ++host_end;
        }
        const std::string_view host_text = authority.substr(0, host_end);
        if (host_end < authority.size() || special) {
          if (host_text.empty()) return fail(ParseErrorKind::missing_host);
        }
        // file is handled in its own states, so special here means a host that is not opaque.
        url.host_kind = TRY(parse_host(host_text, !special, url.host, scratch.decoded));
        if (host_end < authority.size()) {
          const std::string_view digits = authority.substr(host_end + 1);
          if (!digits.empty()) {
            std::uint32_t port = 0;
            for (char d : digits) {
              if (!is_ascii_digit(d)) return fail(ParseErrorKind::invalid_port);
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // The check after each digit keeps port at or below 65535 before the next
              // multiplication, so it cannot overflow.
              if (port > max_port) return fail(ParseErrorKind::invalid_port);
            }
            const auto value = static_cast<std::uint16_t>(port);
            if (default_port(url.scheme_type) != value) url.port = value;
          }
        }
        state = State::PathStart;
        // The next pass reads the delimiter at stop, or eof, in PathStart.
        p = stop - 1;
        break;
      }

      case State::File:
        scheme_is("file");
        // Defaults to an empty host, which the branches below may replace.
        url.host.clear();
        url.host_kind = HostKind::Empty;
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base_is_file()) {
          url.host.assign(base->hostname());
          url.host_kind = base->host_kind();
          url.path.assign(base->pathname());
          copy_query(url, *base);
          if (c == '?') {
            start_query(url);
            state = State::Query;
          } else if (c == '#') {
            start_fragment(url);
            state = State::Fragment;
          } else if (c != eof) {
            url.has_query = false;
            url.query.clear();
            // A drive letter in the input starts a new path; otherwise base's last segment is
            // removed, as in Relative.
            if (!starts_with_windows_drive_letter(rest(p))) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = State::Path;
            --p;
          }
        } else {
          // Without a file base, the input is read as a path directly.
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base_is_file()) {
            url.host.assign(base->hostname());
            url.host_kind = base->host_kind();
            const std::string_view base_path = base->pathname();
            if (!starts_with_windows_drive_letter(rest(p)) && path_starts_with_drive(base_path)) {
              url.path.append(base_path.substr(0, 3));
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        // Bytes are collected into buffer until a delimiter or eof, then the whole buffer is
        // judged at once.
        if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer)) {
            // "file://C:/x": the drive letter is the first path segment, so
            // buffer carries over into the path.
            state = State::Path;
          } else if (buffer.empty()) {
            url.host.clear();
            url.host_kind = HostKind::Empty;
            state = State::PathStart;
          } else {
            // false is passed for not_special because file is a special scheme.
            url.host_kind = TRY(parse_host(buffer, false, url.host, scratch.decoded));
            if (url.host == "localhost") {
              url.host.clear();
              url.host_kind = HostKind::Empty;
            }
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::PathStart:
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          start_query(url);
          state = State::Query;
        } else if (c == '#') {
          start_fragment(url);
          state = State::Fragment;
        } else if (c != eof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;

      case State::Path: {
        // The segment goes straight into the path after its '/', and is taken
        // back out when it turns out to be "." or "..". buffer holds a drive
        // letter carried over from the file host state, if any.
        const std::size_t mark = url.path.size();
        // buffer is empty unless FileHost passed a drive letter on.
        url.path += '/';
        url.path += buffer;
        buffer.clear();
        // p ends on the stop byte; the loop's ++p moves past it, so the next segment, query or
        // fragment starts after it.
        p = static_cast<std::ptrdiff_t>(append_path_segment(input, static_cast<std::size_t>(p), special, url.path));
        const int stop = at(p);
        const bool slash = stop == '/' || (special && stop == '\\');
        const std::string_view segment = std::string_view(url.path).substr(mark + 1);
        // ".." removes itself and the segment before it. "/a/b/.." first drops ".." and then "/b",
        // then gets a trailing '/' because no slash followed, giving "/a/".
        if (is_double_dot_segment(segment)) {
          url.path.resize(mark);
          shorten_path(url);
          if (!slash) url.path += '/';
        } else if (is_single_dot_segment(segment)) {
          url.path.resize(mark);
          if (!slash) url.path += '/';
        } else if (url.scheme_type == SchemeType::File && mark == 0 && is_windows_drive_letter(segment)) {
          url.path[mark + 2] = ':';
        }
        if (stop == '?') {
          start_query(url);
          state = State::Query;
        } else if (stop == '#') {
          start_fragment(url);
          state = State::Fragment;
        }
        break;
      }

      case State::OpaquePath:
        if (c == '?') {
          start_query(url);
          state = State::Query;
        } else if (c == '#') {
          start_fragment(url);
          state = State::Fragment;
        } else if (c == ' ') {
          // A space right before the query or fragment is encoded, so that
          // removing those later cannot leave a trailing space.
          const int next = at(p + 1);
          if (next == '?' || next == '#') {
            url.path += "%20";
          } else {
            url.path += ' ';
          }
        } else if (c != eof) {
          // A run ends at '?', '#' or a space, so that spaces go through the check above.
          std::ptrdiff_t stop = p;
          while (stop < n) {
            const char d = input[static_cast<std::size_t>(stop)];
            if (d == '?' || d == '#' || d == ' ') break;
            ++stop;
          }
          percent_encode_append(input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(stop - p)),
                                c0_control_set, url.path);
          // stop - 1, so the loop's ++p lands on the byte that ended the run.
          p = stop - 1;
        }
        break;

      case State::Query: {
        const std::string_view text = rest(p);
        const std::size_t hash = text.find('#');
        // The query is encoded in one call up to any '#'; special schemes use special_query_set.
        percent_encode_append(text.substr(0, hash), special ? special_query_set : query_set, url.query);
        if (hash == std::string_view::npos) {
          // Setting p to n ends the loop.
          p = n;
        } else {
          // p lands on the '#', and the loop's ++p starts the fragment just after it.
          p += static_cast<std::ptrdiff_t>(hash);
          start_fragment(url);
          state = State::Fragment;
        }
        break;
      }

      case State::Fragment:
        // The rest of the input is the fragment, encoded in one call.
        percent_encode_append(rest(p), fragment_set, url.fragment);
        p = n;
        break;
    }
    if (p >= n) break;
  }
  return util::ok;
}

}  // namespace vantory::url::detail
