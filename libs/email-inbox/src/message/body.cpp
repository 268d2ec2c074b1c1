#include "message/body.h"

#include <array>
#include <cerrno>
#include <string_view>

#include "message/gmime.h"
#include "vantory/util/text.h"

namespace vantory::email_inbox::message {

namespace {

// Charsets whose text is read as UTF-8 (ASCII is a part of it); mail often
// claims ASCII and sends 8-bit text, which then reads as Latin-1.
bool is_utf8_or_ascii(std::string_view charset) {
  static constexpr std::array<std::string_view, 6> names{"utf-8", "utf8", "us-ascii", "ascii", "", "ansi_x3.4-1968"};
  for (const std::string_view name : names) {
    if (util::iequals_ascii(charset, name)) return true;
  }
  return false;
}

// Converts to UTF-8; a byte sequence the charset does not have becomes
// U+FFFD. None when the charset is unknown.
std::optional<std::string> convert(std::string_view bytes, const char* charset) {
  const iconv_t cd = g_mime_iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::array<char, 4096> buffer{};
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* next = buffer.data();
    std::size_t out_left = buffer.size();
    const std::size_t done = iconv(cd, &in, &in_left, &next, &out_left);
    out.append(buffer.data(), next);
    if (done != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut off at the end): replace one byte.
    out += "\xEF\xBF\xBD";
    ++in;
    --in_left;
  }
  // Flush a stateful charset's shift sequence.
  char* next = buffer.data();
  std::size_t out_left = buffer.size();
  iconv(cd, nullptr, nullptr, &next, &out_left);
  out.append(buffer.data(), next);
  g_mime_iconv_close(cd);
  return gmime::to_utf8(out);
}

std::optional<std::string> decode_part(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return std::nullopt;
  const gmime::Ref<GMimeStream> stream(g_mime_stream_mem_new());
  // Undoes the transfer encoding (base64, quoted-printable, uuencode).
  if (g_mime_data_wrapper_write_to_stream(content, stream.get()) < 0) return std::nullopt;
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  const std::string_view bytes(reinterpret_cast<const char*>(array->data), array->len);

  const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  if (!charset || is_utf8_or_ascii(charset)) return gmime::to_utf8(bytes);
  return convert(bytes, charset);
}

std::optional<std::string> first_part_of_type(GMimeMultipart* multipart, const char* subtype) {
  const int count = g_mime_multipart_get_count(multipart);
  for (int i = 0; i < count; ++i) {
    GMimeObject* part = g_mime_multipart_get_part(multipart, i);
    GMimeContentType* type = g_mime_object_get_content_type(part);
    if (!type || !g_mime_content_type_is_type(type, "text", subtype)) continue;
    if (!GMIME_IS_PART(part)) return std::nullopt;
    return decode_part(GMIME_PART(part));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> choose_body(GMimeMessage* message) {
  GMimeObject* top = g_mime_message_get_mime_part(message);
  if (!top || !GMIME_IS_MULTIPART(top)) return std::nullopt;
  GMimeMultipart* multipart = GMIME_MULTIPART(top);
  std::optional<std::string> text = first_part_of_type(multipart, "plain");
  if (!text) text = first_part_of_type(multipart, "html");
  if (text) util::cut_utf8(*text, max_body_bytes);
  return text;
}

}  // namespace vantory::email_inbox::message
