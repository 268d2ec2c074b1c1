#include "server_text.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantory/util/text.h"

namespace vantory::imap::detail {

namespace {

// Server texts end up in error JSON: not endless.
constexpr std::size_t max_server_text = 200;
// A command echoed inside a quoted text inside a quoted text is as deep as
// any server's message goes.
constexpr int max_quoting = 3;
constexpr std::string_view removed = "\u2026";
constexpr std::string_view withheld = "(text withheld)";

bool is_control(char32_t c) { return c < 0x20 || c == 0x7f; }
// A byte of the text as sent that is shown as a space where it is kept. Not
// a line break: none can be part of a secret (the client never sends one),
// and a line break inside a literal is shown once the literal is joined.
bool is_shown_as_space(char c) { return c != '\r' && c != '\n' && is_control(static_cast<unsigned char>(c)); }

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = util::decode_utf8(text, pos);
    util::append_utf8(out, is_control(c) ? U' ' : c);
  }
  return out;
}

std::string quoted_content(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// The size a literal announcement at the end of `segment` gives ("{8}",
// "{8+}", "~{8}"), and where the announcement starts; none without one.
std::optional<std::pair<std::size_t, std::size_t>> literal_announced(std::string_view segment) {
  if (!segment.ends_with('}')) return std::nullopt;
  std::size_t digits_end = segment.size() - 1;
  if (digits_end > 0 && segment[digits_end - 1] == '+') --digits_end;
  std::size_t at = digits_end;
  while (at > 0 && segment[at - 1] >= '0' && segment[at - 1] <= '9') --at;
  if (at == digits_end || at == 0 || segment[at - 1] != '{') return std::nullopt;
  std::size_t size = 0;
  const auto r = std::from_chars(segment.data() + at, segment.data() + digits_end, size);
  if (r.ec != std::errc()) size = static_cast<std::size_t>(-1);
  --at;
  if (at > 0 && segment[at - 1] == '~') --at;
  return std::pair{at, size};
}

// A form of the server's text, each byte marked as part of a secret form
// (found in this form or an earlier one) and as part of the code's name,
// which is shown upper-cased.
struct Marked {
  std::string text;
  std::vector<bool> secret;
  std::vector<bool> folded;

  void append(const Marked& from, std::size_t at, std::size_t size) {
    size = std::min(size, from.text.size() - at);
    const auto first = static_cast<std::ptrdiff_t>(at);
    const auto last = static_cast<std::ptrdiff_t>(at + size);
    text.append(from.text, at, size);
    secret.insert(secret.end(), from.secret.begin() + first, from.secret.begin() + last);
    folded.insert(folded.end(), from.folded.begin() + first, from.folded.begin() + last);
  }
  void append(std::string_view bytes, bool is_secret, bool is_folded) {
    text.append(bytes);
    secret.resize(text.size(), is_secret);
    folded.resize(text.size(), is_folded);
  }
};

// The status's text as sent; the name of its code is what gets folded.
Marked marked_as_sent(const StatusText& status) {
  const std::size_t size = status.as_sent.size();
  Marked out{status.as_sent, std::vector<bool>(size, false), std::vector<bool>(size, false)};
  if (status.code && status.as_sent.starts_with('[')) {
    const std::size_t name_end = std::min(size, 1 + status.code->name.size());
    std::fill(out.folded.begin() + 1, out.folded.begin() + static_cast<std::ptrdiff_t>(name_end), true);
  }
  return out;
}

// The text as the secret forms are looked for in it: a control character
// as the space it is shown as (is_shown_as_space), and letters in lower
// case, since a server may echo what it was sent in another case and shows
// a code's name upper-cased. Only ASCII letters fold: the bytes of other
// characters are compared as they are.
std::string as_matched(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = is_shown_as_space(c) ? ' ' : util::to_lower_ascii(c);
  return out;
}

// Marks every secret form in `m`, whatever its letter case.
void mark_secret(Marked& m, std::span<const std::string> secret_forms) {
  const std::string shown = as_matched(m.text);
  for (const std::string& form : secret_forms) {
    if (form.empty() || form.size() > shown.size()) continue;
    const std::string wanted = util::to_lower_ascii(form);
    for (std::size_t at = shown.find(wanted); at != std::string::npos; at = shown.find(wanted, at + 1)) {
      std::fill(m.secret.begin() + static_cast<std::ptrdiff_t>(at),
                m.secret.begin() + static_cast<std::ptrdiff_t>(at + wanted.size()), true);
    }
  }
}

// "[NAME arguments] text", as the client has always shown a status: the
// space of empty arguments dropped, one after the code even without text.
void shape(Marked& m, const StatusText& status) {
  if (!status.code || !m.text.starts_with('[')) return;
  const std::size_t name_end = 1 + status.code->name.size();
  const std::size_t arguments = status.code->arguments.size();
  std::size_t close = arguments > 0 ? name_end + 1 + arguments : name_end;
  const bool empty_arguments = arguments == 0 && close < m.text.size() && m.text[close] == ' ';
  if (empty_arguments) ++close;
  if (close >= m.text.size() || m.text[close] != ']') return;
  if (empty_arguments) {
    const auto at = static_cast<std::ptrdiff_t>(name_end);
    m.text.erase(name_end, 1);
    m.secret.erase(m.secret.begin() + at);
    m.folded.erase(m.folded.begin() + at);
    --close;
  }
  if (close + 1 == m.text.size()) m.append(" ", false, false);
}

// The text as the server meant it: each literal ("{8}", a line break and
// eight bytes) joined to the text before it, without its announcement, so
// that a secret sent in pieces is whole again.
Marked joined_literals(const Marked& m) {
  Marked out;
  std::string_view text = m.text;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t line_end = text.find("\r\n", at);
    if (line_end == std::string_view::npos) {
      out.append(m, at, text.size());
      break;
    }
    const auto literal = literal_announced(text.substr(at, line_end - at));
    if (!literal) {
      out.append(m, at, line_end + 2 - at);
      at = line_end + 2;
      continue;
    }
    out.append(m, at, literal->first);
    at = line_end + 2;
    const std::size_t size = std::min(literal->second, text.size() - at);
    out.append(m, at, size);
    at += size;
  }
  return out;
}

// Valid UTF-8, control characters shown as spaces. A character shown in
// place of bytes of a secret is part of it.
Marked printable(Marked m) {
  const auto control = [](char c) { return is_control(static_cast<unsigned char>(c)); };
  // Byte for byte, as a server's text nearly always is.
  if (util::is_valid_utf8(m.text)) {
    std::replace_if(m.text.begin(), m.text.end(), control, ' ');
    return m;
  }
  Marked out;
  out.text.reserve(m.text.size());
  out.secret.reserve(m.text.size());
  out.folded.reserve(m.text.size());
  for (std::size_t pos = 0; pos < m.text.size();) {
    const std::size_t from = pos;
    const char32_t c = util::decode_utf8(m.text, pos);
    bool in_secret = false;
    for (std::size_t i = from; i < pos; ++i) in_secret = in_secret || m.secret[i];
    const bool folded = m.folded[from];
    const std::size_t shown_from = out.text.size();
    if (is_control(c)) {
      out.text += ' ';
    } else {
      util::append_utf8(out.text, c);
    }
    for (std::size_t i = shown_from; i < out.text.size(); ++i) {
      out.secret.push_back(in_secret);
      out.folded.push_back(folded);
    }
  }
  return out;
}

// The code's name upper-cased, as the parser reads it.
void fold(Marked& m) {
  for (std::size_t i = 0; i < m.text.size(); ++i) {
    if (m.folded[i] && m.text[i] >= 'a' && m.text[i] <= 'z') m.text[i] = static_cast<char>(m.text[i] - 'a' + 'A');
  }
}

// Each stretch of marked bytes shown as one mark.
Marked without_secret(const Marked& m) {
  Marked out;
  out.text.reserve(m.text.size());
  for (std::size_t at = 0; at < m.text.size();) {
    const bool in_secret = m.secret[at];
    std::size_t end = at;
    while (end < m.text.size() && m.secret[end] == in_secret) ++end;
    if (in_secret) {
      out.append(removed, false, false);
    } else {
      out.append(m, at, end - at);
    }
    at = end;
  }
  return out;
}

// What a removal leaves can only hold a secret again if the secret is made
// of what replaces it: then nothing of the text is kept.
bool scrubbed(Marked& m, std::span<const std::string> secret_forms) {
  const auto found = [&] { return std::find(m.secret.begin(), m.secret.end(), true) != m.secret.end(); };
  mark_secret(m, secret_forms);
  if (!found()) return true;
  m = without_secret(m);
  mark_secret(m, secret_forms);
  return !found();
}

}  // namespace

std::vector<std::string> secret_forms(std::string_view secret) {
  std::vector<std::string> forms;
  if (secret.empty()) return forms;
  std::string form(secret);
  for (int depth = 0; depth <= max_quoting; ++depth) {
    std::string shown = printable(form);
    if (std::find(forms.begin(), forms.end(), shown) == forms.end()) forms.push_back(std::move(shown));
    form = quoted_content(form);
  }
  // A longer form holds a shorter one: it goes first, whole.
  std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return forms;
}

std::string kept_server_text(const StatusText& status, std::span<const std::string> secret_forms) {
  Marked shown = marked_as_sent(status);
  // Before the shape, the joining or the folding changes a byte.
  mark_secret(shown, secret_forms);
  shape(shown, status);
  shown = printable(joined_literals(shown));
  fold(shown);
  if (!scrubbed(shown, secret_forms)) return std::string(withheld);
  // The mark of the cut may end a secret whose rest came just before it.
  if (const std::string cut = util::abbreviate(shown.text, max_server_text); cut != shown.text) {
    const std::size_t kept = cut.size() - removed.size();
    shown.text.resize(kept);
    shown.secret.resize(kept);
    shown.folded.resize(kept);
    shown.append(removed, false, false);
  }
  if (!scrubbed(shown, secret_forms)) return std::string(withheld);
  return std::move(shown.text);
}

}  // namespace vantory::imap::detail
