#include "server_text.h"

#include <algorithm>

#include "vantory/util/text.h"

namespace vantory::imap::detail {

namespace {

// Server texts end up in error JSON: not endless.
constexpr std::size_t max_server_text = 200;
// A command echoed inside a quoted text inside a quoted text is as deep as
// any server's message goes.
constexpr int max_quoting = 3;
constexpr std::string_view removed = "\u2026";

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
  std::string shown = printable(text);
  for (const std::string& form : secret_forms) remove_all(shown, form);
  // What the removal left can only hold a secret again if the secret is
  // made of what replaces it: then nothing of the text is kept.
  for (const std::string& form : secret_forms) {
    if (shown.find(form) != std::string::npos) return "(text withheld)";
  }
  return util::abbreviate(shown, max_server_text);
}

}  // namespace vantory::imap::detail
