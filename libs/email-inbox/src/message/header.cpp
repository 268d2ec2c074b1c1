#include "message/header.h"

#include <algorithm>

#include "message/address_syntax.h"
#include "message/gmime.h"
#include "vantory/util/text.h"

namespace vantory::email_inbox::message {

namespace {

// An RFC 2047 encoded word starting at `pos` ("=?charset?B|Q?text?="): its
// length, or 0 when there is none.
std::size_t encoded_word_length(std::string_view s, std::size_t pos) {
  if (s.compare(pos, 2, "=?") != 0) return 0;
  const auto is_token = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != '?';
  };
  std::size_t i = pos + 2;
  const std::size_t charset_start = i;
  while (i < s.size() && is_token(s[i])) ++i;
  if (i == charset_start || i + 2 >= s.size() || s[i] != '?') return 0;
  const char encoding = s[i + 1];
  if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q') return 0;
  if (s[i + 2] != '?') return 0;
  i += 3;
  while (i < s.size() && is_token(s[i])) ++i;
  if (s.compare(i, 2, "?=") != 0) return 0;
  return i + 2 - pos;
}

// Each word is decoded on its own: a word holds whole characters, and the
// parser's own run decoder loses text when it joins padded base64 words.
std::string decode_encoded_words(std::string_view text, GMimeParserOptions* options) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  std::size_t pending_space = 0;  // blanks after an encoded word, held back
  std::size_t pending_start = 0;
  bool after_word = false;
  while (pos < text.size()) {
    if (const std::size_t length = encoded_word_length(text, pos); length > 0) {
      // White space between two encoded words is not part of the text.
      pending_space = 0;
      const std::string word(text.substr(pos, length));
      const gmime::String decoded(g_mime_utils_header_decode_text(options, word.c_str()));
      // A word in a charset the decoder does not know may stay as bytes.
      out += decoded ? gmime::to_utf8(decoded.get()) : word;
      pos += length;
      after_word = true;
      continue;
    }
    if (after_word && is_header_blank(text[pos])) {
      if (pending_space == 0) pending_start = pos;
      ++pending_space;
      ++pos;
      continue;
    }
    if (pending_space > 0) {
      out.append(text.substr(pending_start, pending_space));
      pending_space = 0;
    }
    after_word = false;
    out.push_back(text[pos++]);
  }
  if (pending_space > 0) out.append(text.substr(pending_start, pending_space));
  return out;
}

}  // namespace

bool is_header_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_header_blanks(std::string_view s) {
  while (!s.empty() && is_header_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_header_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool is_field_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

std::optional<HeaderField> header_field(std::string_view name) {
  for (std::size_t i = 0; i < header_field_names.size(); ++i) {
    if (util::iequals_ascii(name, header_field_names[i])) return static_cast<HeaderField>(i);
  }
  return std::nullopt;
}

std::string decode_header_value(std::string_view raw) {
  std::string unfolded;
  unfolded.reserve(raw.size());
  for (const char c : raw) {
    if (c != '\r' && c != '\n') unfolded.push_back(c);
  }
  const std::string text = gmime::to_utf8(trim_header_blanks(unfolded));
  if (text.find("=?") == std::string::npos) return text;
  return decode_encoded_words(text, gmime::parser_options());
}

namespace {

// Appends what fits of `part` to a raw value held up to one byte past the
// value limit: the byte past it tells the cut where a character ends. A
// value is never read further, so a long one costs no more than the limit.
void append_within_limit(std::string& raw, std::string_view part) {
  const std::size_t room = max_header_value_bytes + 1 - std::min(raw.size(), max_header_value_bytes + 1);
  raw.append(part.substr(0, room));
}

}  // namespace

std::optional<HeaderValues> read_header_block(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  HeaderValues values;
  std::optional<HeaderField> current;  // the kept field the lines continue
  std::string raw;
  std::size_t kept = 0;  // of max_header_bytes
  bool full = false;     // no further value is kept
  const auto finish = [&] {
    if (!current) return;
    const HeaderField field = *current;
    current.reset();
    // A value is held up to one byte past the limit: that byte says it was cut.
    const bool cut = raw.size() > max_header_value_bytes;
    util::cut_utf8(raw, max_header_value_bytes);
    std::string decoded = decode_header_value(raw);
    // Latin-1 takes up to two bytes a character in UTF-8.
    util::cut_utf8(decoded, max_header_value_bytes);
    if (max_header_bytes - kept < decoded.size() + header_value_cost) {
      full = true;
      values.incomplete[field] = Incompleteness::left_out;
      return;
    }
    if (cut) values.incomplete.emplace(field, Incompleteness::value_cut);
    kept += decoded.size() + header_value_cost;
    values.decoded[field].push_back(std::move(decoded));
    values.raw[field].push_back(std::move(raw));
  };

  bool first = true;
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t end = bytes.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    std::string_view line = bytes.substr(pos, (end == std::string_view::npos ? bytes.size() : end) - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = next;
    if (line.empty()) break;

    if (is_header_blank(line.front())) {
      if (first) return std::nullopt;
      if (current) {
        append_within_limit(raw, "\r\n");
        append_within_limit(raw, line);
      }
      continue;
    }
    finish();
    const std::size_t colon = line.find(':');
    const std::string_view name =
        colon == std::string_view::npos ? std::string_view() : trim_header_blanks(line.substr(0, colon));
    if (!is_field_name(name)) {
      if (first) return std::nullopt;
      continue;
    }
    first = false;
    current = header_field(name);
    if (full) {
      if (current) values.incomplete[*current] = Incompleteness::left_out;
      current.reset();
      continue;
    }
    if (current) {
      raw.clear();
      // The blanks after the colon are no part of the value, nor of its length.
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && is_header_blank(value.front())) value.remove_prefix(1);
      append_within_limit(raw, value);
    }
  }
  finish();
  // An empty first line: a message without headers.
  return values;
}

namespace {

std::optional<std::string> text_or_none(const char* text) {
  if (!text || *text == '\0') return std::nullopt;
  return gmime::to_utf8(text);
}

std::optional<std::string> name_of(InternetAddress* address) {
  return text_or_none(internet_address_get_name(address));
}

}  // namespace

Result<std::vector<AddressInfo>, std::string> read_address_list(std::string_view raw) {
  const bool blank = raw.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (blank) return std::vector<AddressInfo>{};

  // The grammar decides what is a list and gives the addresses as written;
  // the mail parser's reading gives the names (encoded words, quoting,
  // charsets), and must see the same entries, or the text is ambiguous.
  const std::vector<WrittenEntry> written = TRY(read_address_syntax(raw));
  const std::string text(raw);
  gmime::reset_address_warning();
  const gmime::Ref<InternetAddressList> list(internet_address_list_parse(gmime::parser_options(), text.c_str()));
  if (!list) return Err{std::string("no address could be read")};
  if (gmime::address_warning_seen()) return Err{std::string("text that is not an address")};

  const auto differs = [] { return Err{std::string("text that is not an address")}; };
  if (internet_address_list_length(list.get()) != static_cast<int>(written.size())) return differs();
  std::vector<AddressInfo> out;
  out.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    InternetAddress* address = internet_address_list_get_address(list.get(), static_cast<int>(i));
    const WrittenEntry& entry = written[i];
    if (!entry.group) {
      if (!INTERNET_ADDRESS_IS_MAILBOX(address)) return differs();
      out.emplace_back(SingleAddress{gmime::to_utf8(entry.addresses.front()), name_of(address)});
      continue;
    }
    if (!INTERNET_ADDRESS_IS_GROUP(address)) return differs();
    InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
    if (internet_address_list_length(members) != static_cast<int>(entry.addresses.size())) return differs();
    GroupAddress group{name_of(address).value_or(""), {}};
    for (std::size_t m = 0; m < entry.addresses.size(); ++m) {
      InternetAddress* member = internet_address_list_get_address(members, static_cast<int>(m));
      if (!INTERNET_ADDRESS_IS_MAILBOX(member)) return differs();
      group.addresses.push_back(SingleAddress{gmime::to_utf8(entry.addresses[m]), name_of(member)});
    }
    out.emplace_back(std::move(group));
  }
  return out;
}

}  // namespace vantory::email_inbox::message
