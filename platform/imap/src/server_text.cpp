#include "server_text.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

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

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = util::decode_utf8(text, pos);
    util::append_utf8(out, c < 0x20 || c == 0x7f ? U' ' : c);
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

// The text as the server meant it: each literal ("{8}", a line break and
// eight bytes) joined to the text before it, without its announcement, so
// that a secret sent in pieces is whole again.
std::string joined_literals(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t line_end = text.find("\r\n");
    if (line_end == std::string_view::npos) {
      out.append(text);
      break;
    }
    const std::string_view segment = text.substr(0, line_end);
    const auto literal = literal_announced(segment);
    if (!literal) {
      out.append(text.substr(0, line_end + 2));
      text.remove_prefix(line_end + 2);
      continue;
    }
    out.append(segment.substr(0, literal->first));
    text.remove_prefix(line_end + 2);
    const std::size_t size = std::min(literal->second, text.size());
    out.append(text.substr(0, size));
    text.remove_prefix(size);
  }
  return out;
}

void remove_all(std::string& text, std::string_view form) {
  for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + removed.size())) {
    text.replace(at, form.size(), removed);
  }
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

std::string kept_server_text(std::string_view text, std::span<const std::string> secret_forms) {
  // What a removal leaves can only hold a secret again if the secret is
  // made of what replaces it: then nothing of the text is kept. The mark of
  // the cut ("…") may end a secret whose rest came just before the cut:
  // every form is removed again after it.
  const auto scrubbed = [&](std::string& shown) {
    for (const std::string& form : secret_forms) remove_all(shown, form);
    for (const std::string& form : secret_forms) {
      if (shown.find(form) != std::string::npos) return false;
    }
    return true;
  };
  std::string shown = printable(joined_literals(text));
  if (!scrubbed(shown)) return std::string(withheld);
  std::string cut = util::abbreviate(shown, max_server_text);
  if (!scrubbed(cut)) return std::string(withheld);
  return cut;
}

}  // namespace vantory::imap::detail
