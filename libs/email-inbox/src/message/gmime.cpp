#include "message/gmime.h"

#include <mutex>

#include "vantory/util/text.h"

namespace vantory::email_inbox::message::gmime {

void ensure_initialized() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

namespace {

thread_local bool address_warning = false;

void on_warning(gint64, GMimeParserWarning code, const gchar*, gpointer) {
  if (code == GMIME_WARN_INVALID_ADDRESS_LIST) address_warning = true;
}

Options make_options() {
  ensure_initialized();
  Options options(g_mime_parser_options_new());
  static const char* fallback_charsets[] = {"UTF-8", "ISO-8859-1", nullptr};
  g_mime_parser_options_set_fallback_charsets(options.get(), fallback_charsets);
  // Whether a value is a list is the grammar's to say (address_syntax.h);
  // the parser gives the names, in the forgiving mode, as the strict mode
  // loses memory on each list it refuses.
  g_mime_parser_options_set_address_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
  g_mime_parser_options_set_warning_callback(options.get(), on_warning, nullptr);
  return options;
}

}  // namespace

GMimeParserOptions* parser_options() {
  thread_local const Options options = make_options();
  return options.get();
}

void reset_address_warning() { address_warning = false; }
bool address_warning_seen() { return address_warning; }

std::string to_utf8(std::string_view bytes) {
  if (util::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char c : bytes) util::append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace vantory::email_inbox::message::gmime
