#include "message/gmime.h"

#include <mutex>

#include "vantory/util/text.h"

namespace vantory::email_inbox::gmime {

void ensure_initialized() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

Options new_options() {
  ensure_initialized();
  Options options(g_mime_parser_options_new());
  static const char* fallback_charsets[] = {"UTF-8", "ISO-8859-1", nullptr};
  g_mime_parser_options_set_fallback_charsets(options.get(), fallback_charsets);
  return options;
}

std::string to_utf8(std::string_view bytes) {
  if (util::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char c : bytes) util::append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace vantory::email_inbox::gmime
