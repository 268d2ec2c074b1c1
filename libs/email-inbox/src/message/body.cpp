#include "message/body.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "message/gmime.h"
#include "message/header.h"
#include "vantory/util/text.h"

namespace vantory::email_inbox::message {

namespace {

// ---------------------------------------------------------------------------
// Lines and header fields

// One line of the bytes: its text without the line break (LF, or CR LF),
// where it starts and where the next one starts.
struct Line {
  std::string_view text;
  std::size_t start = 0;
  std::size_t next = 0;
  bool ended = false;  // by a line feed, not by the end of the bytes
  bool crlf = false;   // by a carriage return and a line feed
};

Line line_at(std::string_view bytes, std::size_t pos) {
  const std::size_t lf = bytes.find('\n', pos);
  if (lf == std::string_view::npos) return {bytes.substr(pos), pos, bytes.size(), false};
  std::string_view text = bytes.substr(pos, lf - pos);
  const bool crlf = !text.empty() && text.back() == '\r';
  if (crlf) text.remove_suffix(1);
  return {text, pos, lf + 1, true, crlf};
}

// The two fields of a header block that say what a part holds, read line by
// line as the mail parser reads them: a line that begins with a blank
// continues the field before it, a line with a name (no blanks or control
// characters) before its colon is a field, any other line is passed over. A
// field given twice counts as its last value. Values are kept to
// max_header_value_bytes: no real one comes near.
class MimeFields {
 public:
  // Whether the line was a field or its continuation.
  bool read(std::string_view line) {
    if (!line.empty() && is_header_blank(line.front())) {
      if (current_) append(*current_, line);
      return true;
    }
    current_ = nullptr;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view name = trim_header_blanks(line.substr(0, colon));
    if (!is_field_name(name)) return false;
    any_ = true;
    if (util::iequals_ascii(name, "Content-Type")) {
      current_ = &content_type_.emplace();
    } else if (util::iequals_ascii(name, "Content-Transfer-Encoding")) {
      current_ = &transfer_encoding_.emplace();
    } else {
      return true;
    }
    append(*current_, line.substr(colon + 1));
    return true;
  }

  // Whether any line was a field.
  bool any() const { return any_; }
  const std::optional<std::string>& content_type() const { return content_type_; }
  const std::optional<std::string>& transfer_encoding() const { return transfer_encoding_; }

 private:
  static void append(std::string& value, std::string_view part) {
    value.append(part.substr(0, max_header_value_bytes - std::min(value.size(), max_header_value_bytes)));
  }

  std::optional<std::string> content_type_;
  std::optional<std::string> transfer_encoding_;
  std::string* current_ = nullptr;  // the kept field a continuation line adds to
  bool any_ = false;
};

struct ContentTypeUnref {
  void operator()(GMimeContentType* type) const noexcept { g_object_unref(type); }
};
using ContentType = std::unique_ptr<GMimeContentType, ContentTypeUnref>;

// The field's value as the mail parser reads it; an unreadable one reads as
// application/octet-stream.
ContentType parse_content_type(const std::string& value) {
  return ContentType(
      g_mime_content_type_parse(gmime::parser_options(), std::string(trim_header_blanks(value)).c_str()));
}

// ---------------------------------------------------------------------------
// Parts

// One direct subpart: its fields, and its content as it stands in the
// message (none when its header block was cut short by the next boundary).
struct Part {
  MimeFields fields;
  std::optional<std::string_view> content;
};

enum class BoundaryLine : std::uint8_t { none, open, close };

BoundaryLine boundary_line(std::string_view line, std::string_view boundary) {
  if (line.size() < boundary.size() + 2 || !line.starts_with("--") || line.substr(2, boundary.size()) != boundary) {
    return BoundaryLine::none;
  }
  const auto only_blanks = [](std::string_view rest) {
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
  };
  const std::string_view rest = line.substr(boundary.size() + 2);
  if (only_blanks(rest)) return BoundaryLine::open;
  if (rest.starts_with("--") && only_blanks(rest.substr(2))) return BoundaryLine::close;
  return BoundaryLine::none;
}

// Calls `each` with every direct subpart of the multipart content `body`
// in order, until it returns false. What precedes the first boundary line
// and follows the closing one is no part. A part whose header block the
// next boundary cuts short is passed on without content when it had a
// field, and passed over when it had none; a part the bytes end in keeps
// what it has (an empty content when they end in its header block, unless
// that has no line at all or ends in a line that is no field and no line
// break).
template <class Each>
void for_each_part(std::string_view body, std::string_view boundary, Each&& each) {
  enum class State : std::uint8_t { preamble, headers, content };
  State state = State::preamble;
  Part part;
  bool header_lines = false;  // whether the part's header block has a line yet
  bool cut_off = false;       // the bytes end in a line of it that is no field
  std::size_t content_start = 0;
  for (std::size_t pos = 0; pos < body.size();) {
    const Line line = line_at(body, pos);
    pos = line.next;
    // In a header block, the unfinished last line of the bytes is none.
    const BoundaryLine kind =
        state == State::headers && !line.ended ? BoundaryLine::none : boundary_line(line.text, boundary);
    if (kind == BoundaryLine::none) {
      if (state == State::headers) {
        if (line.text.empty()) {
          state = State::content;
          content_start = line.next;
        } else {
          cut_off = !part.fields.read(line.text) && !line.ended;
          header_lines = true;
        }
      }
      continue;
    }
    if (state == State::content) {
      // The line break before a boundary line is the boundary's, taken to
      // be as long as the boundary line's own, as the mail parser does.
      std::string_view content = body.substr(content_start, line.start - content_start);
      content.remove_suffix(std::min(content.size(), std::size_t{line.crlf ? 2u : 1u}));
      part.content = content;
      if (!each(std::move(part))) return;
    } else if (state == State::headers && part.fields.any()) {
      if (!each(std::move(part))) return;
    }
    if (kind == BoundaryLine::close) return;
    part = Part{};
    header_lines = false;
    cut_off = false;
    state = State::headers;
  }
  if (state == State::content) {
    part.content = body.substr(content_start);
    each(std::move(part));
  } else if (state == State::headers && header_lines && !cut_off) {
    part.content = std::string_view();
    each(std::move(part));
  }
}

// ---------------------------------------------------------------------------
// Decoding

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

// The decoded bytes of a part, kept only as far as the text cut to
// max_body_bytes can come from: no charset takes more than four bytes for
// a byte of UTF-8. Text that claims UTF-8 or ASCII reads as Latin-1 when
// the whole of it is no UTF-8, so its bytes are checked as they pass, all
// of them; in another charset nothing past the kept bytes matters.
class DecodedContent {
 public:
  static constexpr std::size_t kept_bytes = 4 * max_body_bytes + 16;

  explicit DecodedContent(const char* charset) : charset_(charset), utf8_(!charset || is_utf8_or_ascii(charset)) {}

  bool wants_more() const { return kept_.size() < kept_bytes || (utf8_ && valid_); }

  void add(std::string_view bytes) {
    kept_.append(bytes.substr(0, kept_bytes - std::min(kept_.size(), kept_bytes)));
    if (utf8_ && valid_) check(bytes);
  }

  // The text, cut to max_body_bytes; none when the charset is unknown.
  std::optional<std::string> text() && {
    std::optional<std::string> out;
    if (!utf8_) {
      out = convert(kept_, charset_);
    } else if (valid_ && pending_.empty()) {
      out = std::move(kept_);
    } else {
      // Latin-1: each byte is a character of its own.
      out.emplace();
      for (const char c : std::string_view(kept_).substr(0, max_body_bytes + 4)) {
        util::append_utf8(*out, static_cast<unsigned char>(c));
      }
    }
    if (out) util::cut_utf8(*out, max_body_bytes);
    return out;
  }

 private:
  // A character may span two pieces: its start waits for the rest.
  void check(std::string_view bytes) {
    if (!pending_.empty()) {
      const std::size_t need = util::utf8_announced_length(pending_.front()) - pending_.size();
      const std::size_t take = std::min(need, bytes.size());
      pending_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (take < need) return;
      valid_ = util::is_valid_utf8(pending_);
      pending_.clear();
      if (!valid_) return;
    }
    const std::size_t open = util::utf8_incomplete_tail(bytes);
    valid_ = util::is_valid_utf8(bytes.substr(0, bytes.size() - open));
    if (valid_) pending_.assign(bytes.substr(bytes.size() - open));
  }

  const char* charset_;
  bool utf8_;
  std::string kept_;
  std::string pending_;  // the start of a character the last piece cut off
  bool valid_ = true;
};

struct FilterUnref {
  void operator()(GMimeFilter* filter) const noexcept { g_object_unref(filter); }
};

// The part's content with its transfer encoding undone (base64,
// quoted-printable, uuencode; any other is taken as it stands), a piece at
// a time into `out`, which stops taking once it has what it keeps.
void decode_transfer_encoding(std::string_view content, const std::optional<std::string>& field, DecodedContent& out) {
  const GMimeContentEncoding encoding =
      field ? g_mime_content_encoding_from_string(std::string(trim_header_blanks(*field)).c_str())
            : GMIME_CONTENT_ENCODING_DEFAULT;
  const bool encoded = encoding == GMIME_CONTENT_ENCODING_BASE64 ||
                       encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
                       encoding == GMIME_CONTENT_ENCODING_UUENCODE;
  constexpr std::size_t piece = std::size_t{64} << 10;
  if (!encoded) {
    for (std::size_t at = 0; at < content.size() && out.wants_more(); at += piece) {
      out.add(content.substr(at, piece));
    }
    return;
  }
  const std::unique_ptr<GMimeFilter, FilterUnref> filter(g_mime_filter_basic_new(encoding, FALSE));
  // Piece by piece, then the end, as the parser's own streams pass them.
  for (std::size_t at = 0; out.wants_more(); at += piece) {
    const bool end = at >= content.size();
    const std::string_view in = content.substr(std::min(at, content.size()), end ? 0 : piece);
    char* decoded = nullptr;
    std::size_t length = 0;
    std::size_t prespace = 0;
    // The filter only reads its input, whatever its signature says.
    char* bytes = const_cast<char*>(in.data());
    if (end) {
      g_mime_filter_complete(filter.get(), bytes, 0, 0, &decoded, &length, &prespace);
    } else {
      g_mime_filter_filter(filter.get(), bytes, in.size(), 0, &decoded, &length, &prespace);
    }
    out.add(std::string_view(decoded, length));
    if (end) return;
  }
}

std::optional<std::string> decode_part(const Part& part, GMimeContentType* type) {
  if (!part.content) return std::nullopt;
  DecodedContent decoded(type ? g_mime_content_type_get_parameter(type, "charset") : nullptr);
  decode_transfer_encoding(*part.content, part.fields.transfer_encoding(), decoded);
  return std::move(decoded).text();
}

}  // namespace

std::optional<std::string> choose_body(std::string_view message) {
  // The message's own header block, up to its empty line.
  MimeFields top;
  std::size_t body = std::string_view::npos;
  for (std::size_t pos = 0; pos < message.size();) {
    const Line line = line_at(message, pos);
    pos = line.next;
    if (line.text.empty()) {
      body = line.next;
      break;
    }
    top.read(line.text);
  }
  if (body == std::string_view::npos || !top.content_type()) return std::nullopt;
  const ContentType type = parse_content_type(*top.content_type());
  if (!type || !g_mime_content_type_is_type(type.get(), "multipart", "*")) return std::nullopt;
  const char* boundary = g_mime_content_type_get_parameter(type.get(), "boundary");
  if (!boundary) return std::nullopt;
  // A digest's parts are messages unless they say otherwise.
  const bool digest = g_mime_content_type_is_type(type.get(), "multipart", "digest");

  std::optional<std::string> plain;
  bool plain_seen = false;
  struct Candidate {
    Part part;
    ContentType type;
  };
  std::optional<Candidate> html;
  for_each_part(message.substr(body), boundary, [&](Part part) {
    // A part without the field is text/plain, in a digest a message; one
    // whose field does not read is application/octet-stream.
    ContentType part_type;
    if (part.fields.content_type()) {
      part_type = parse_content_type(*part.fields.content_type());
      if (!part_type) return true;
    } else if (digest) {
      return true;
    }
    const auto is_text = [&](const char* subtype) {
      return part_type ? g_mime_content_type_is_type(part_type.get(), "text", subtype) != FALSE
                       : std::string_view(subtype) == "plain";
    };
    if (!plain_seen && is_text("plain")) {
      plain = decode_part(part, part_type.get());
      plain_seen = true;
      // One that does not decode leaves the first text/html part, maybe a later one.
      return !plain && !html;
    }
    if (!html && is_text("html")) {
      html = Candidate{std::move(part), std::move(part_type)};
      return !plain_seen;
    }
    return true;
  });
  if (plain) return plain;
  if (!html) return std::nullopt;
  return decode_part(html->part, html->type.get());
}

}  // namespace vantory::email_inbox::message
