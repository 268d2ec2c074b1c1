// The grammar of the responses the client meets, read strictly where the
// client uses the content and passed over generically where it does not.
#include <charconv>
#include <string>

#include "vantory/imap/response_reader.h"
#include "vantory/util/text.h"

namespace vantory::imap {

namespace {

// Generic values nest (BODYSTRUCTURE); deeper than this is no real server.
constexpr int max_nesting = 64;

// Bytes below 0x20 and DEL. Bytes of 0x80 and above are not control characters here.
bool is_ctl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// ATOM-CHAR, and ']' where an astring allows it.
bool is_atom_char(char c, bool allow_bracket) {
  // Any other non-control byte is an atom character, including '[' and '<'. When brackets are not
  // allowed, atom_text stops at those itself.
  switch (c) {
    case '(':
    case ')':
    case '{':
    case ' ':
    case '%':
    case '*':
    case '"':
    case '\\': return false;
    case ']': return allow_bracket;
    default: return !is_ctl(c);
  }
}

// ASCII-only upper-casing, so "exists" and "Exists" both compare equal to "EXISTS".
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Recursive-descent parser over one whole frame. pos_ moves forward through in_, and end_ marks
// the start of the closing CRLF, so no token reads the line end. Each method either consumes its
// token and returns it, or fails with a message naming the byte offset.
class Parser {
 public:
  explicit Parser(std::string_view frame) : in_(frame) {}

  Result<Response, ParseError> response() {
    // end_ is still 0 until this check passes, so nothing can be read before the frame is known to
    // end in CRLF.
    if (in_.size() < 2 || in_.substr(in_.size() - 2) != "\r\n") return fail("missing line end");
    end_ = in_.size() - 2;
    if (peek() == '+') {
      ++pos_;
      // A bare "+" is a continuation with empty text; anything after the '+' must begin with a
      // space.
      if (pos_ < end_) TRY(expect(' '));
      return Continuation{std::string(rest())};
    }
    if (peek() == '*') {
      ++pos_;
      TRY(expect(' '));
      return untagged();
    }
    // Anything not starting with '+' or '*' is a tag. ']' is allowed in it, as in an astring.
    std::string tag = TRY(atom_text("tag", true));
    TRY(expect(' '));
    StatusText status = TRY(status_text());
    // PREAUTH and BYE are valid only untagged, so a tag carrying them is refused.
    if (status.status != Status::ok && status.status != Status::no && status.status != Status::bad) {
      return fail("tagged response with an untagged status");
    }
    return Tagged{std::move(tag), std::move(status)};
  }

 private:
  // ------------------------------------------------------------ untagged

  Result<Response, ParseError> untagged() {
    // A leading number marks message data, as in "* 12 EXISTS" or "* 3 FETCH (...)".
    if (is_digit(peek())) {
      const std::uint32_t number = TRY(number32());
      TRY(expect(' '));
      const std::string keyword = upper(TRY(atom_text("keyword", false)));
      if (keyword == "EXISTS") {
        TRY(at_end());
        return Exists{number};
      }
      if (keyword == "FETCH") {
        TRY(expect(' '));
        return fetch(number);
      }
      // The rest of the line after such a keyword is not read or checked.
      return OtherUntagged{keyword};  // RECENT, EXPUNGE, ...
    }
    const std::string keyword = upper(TRY(atom_text("keyword", false)));
    // "* OK", "* BYE" and similar responses share the status grammar of tagged responses.
    if (const auto status = status_named(keyword)) {
      return UntaggedStatus{TRY(status_text_after(*status))};
    }
    if (keyword == "CAPABILITY") return Capabilities{TRY(capability_list())};
    if (keyword == "LIST") {
      TRY(expect(' '));
      return list();
    }
    if (keyword == "SEARCH") return search();
    return OtherUntagged{keyword};
  }

  Result<std::vector<std::string>, ParseError> capability_list() {
    std::vector<std::string> names;
    // Each name follows a space; a line with no names gives an empty list.
    while (pos_ < end_) {
      TRY(expect(' '));
      names.push_back(TRY(atom_text("capability", true)));
    }
    return names;
  }

  // Reads "(attributes) delimiter name". A NIL delimiter leaves box.delimiter at its default.
  Result<Response, ParseError> list() {
    Mailbox box;
    TRY(expect('('));
    // At the line end peek gives '\0' and flag() fails, so an unclosed list ends in an error and
    // not an endless loop.
    while (peek() != ')') {
      if (!box.attributes.empty()) TRY(expect(' '));
      box.attributes.push_back(TRY(flag()));
    }
    ++pos_;
    TRY(expect(' '));
    if (peek() == '"') {
      const std::string d = TRY(quoted());
      if (d.size() != 1) return fail("hierarchy delimiter of more than one character");
      box.delimiter = d[0];
    } else {
      TRY(nil());
    }
    TRY(expect(' '));
    box.name = TRY(astring("mailbox name"));
    // LIST-EXTENDED data after the name is not used.
    if (pos_ < end_) {
      TRY(expect(' '));
      TRY(skip_value(0));
      TRY(at_end());
    }
    return box;
  }

  Result<Response, ParseError> search() {
    SearchResult result;
    while (pos_ < end_) {
      TRY(expect(' '));
      // The MODSEQ group must be the last thing on the line.
      if (peek() == '(') {  // "(MODSEQ n)" of a server with CONDSTORE
        TRY(skip_value(0));
        TRY(at_end());
        break;
      }
      result.numbers.push_back(TRY(number32()));
    }
    return result;
  }

  Result<Response, ParseError> fetch(std::uint32_t sequence_number) {
    FetchedMessage m;
    m.sequence_number = sequence_number;
    TRY(expect('('));
    bool first = true;
    // Items are separated by single spaces; "()" gives a message with only its sequence number.
    while (peek() != ')') {
      if (!first) TRY(expect(' '));
      first = false;
      TRY(fetch_item(m));
    }
    ++pos_;
    TRY(at_end());
    return m;
  }

  Result<void, ParseError> fetch_item(FetchedMessage& m) {
    const std::string name = upper(TRY(atom_text("fetch item", false)));
    // Only BODY[] (the whole message) and BODY[HEADER] are kept. Other sections are read and
    // dropped, and the section is upper-cased, so "body[header]" matches too.
    if (name == "BODY" && peek() == '[') {
      const std::string section = upper(TRY(bracketed()));
      // The "<origin>" of a partial fetch is read and ignored.
      if (peek() == '<') TRY(origin());
      TRY(expect(' '));
      auto data = TRY(nstring());
      if (section.empty()) {
        m.message = std::move(data);
      } else if (section == "HEADER") {
        m.header = std::move(data);
      }
      return ok;
    }
    // BINARY[...] drops through to the generic skip of its value after the space.
    if (name == "BINARY" && peek() == '[') {
      TRY(bracketed());
      if (peek() == '<') TRY(origin());
    }
    TRY(expect(' '));
    if (name == "UID") {
      m.uid = TRY(number32());
    } else if (name == "FLAGS") {
      m.flags = TRY(flag_list());
    } else if (name == "RFC822") {
      m.message = TRY(nstring());
    } else {
      // Items the client does not use, such as BODYSTRUCTURE, are passed over whole.
      TRY(skip_value(0));
    }
    return ok;
  }

  Result<std::vector<std::string>, ParseError> flag_list() {
    std::vector<std::string> flags;
    TRY(expect('('));
    while (peek() != ')') {
      if (!flags.empty()) TRY(expect(' '));
      flags.push_back(TRY(flag()));
    }
    ++pos_;
    return flags;
  }

  // "\Seen", "\*", "$Forwarded", "Junk".
  Result<std::string, ParseError> flag() {
    if (peek() == '\\') {
      ++pos_;
      if (peek() == '*') {
        ++pos_;
        return std::string("\\*");
      }
      return "\\" + TRY(atom_text("flag", false));
    }
    return atom_text("flag", false);
  }

  // "[HEADER.FIELDS (DATE FROM)]" -> "HEADER.FIELDS (DATE FROM)".
  Result<std::string, ParseError> bracketed() {
    TRY(expect('['));
    const std::size_t from = pos_;
    // The section ends at its first ']'.
    while (pos_ < end_ && in_[pos_] != ']') {
      if (is_ctl(in_[pos_])) return fail("control character in a section");
      ++pos_;
    }
    if (pos_ >= end_) return fail("unterminated section");
    std::string section(in_.substr(from, pos_ - from));
    ++pos_;
    return section;
  }

  // "<1024>" after a partial section.
  Result<void, ParseError> origin() {
    TRY(expect('<'));
    TRY(number32());
    return expect('>');
  }

  // ------------------------------------------------------------ status

  static std::optional<Status> status_named(std::string_view keyword) {
    if (keyword == "OK") return Status::ok;
    if (keyword == "NO") return Status::no;
    if (keyword == "BAD") return Status::bad;
    if (keyword == "PREAUTH") return Status::preauth;
    if (keyword == "BYE") return Status::bye;
    return std::nullopt;
  }

  Result<StatusText, ParseError> status_text() {
    const std::string keyword = upper(TRY(atom_text("status", false)));
    const auto status = status_named(keyword);
    if (!status) return fail("unknown status");
    return status_text_after(*status);
  }

  // resp-text; servers that send no text at all are tolerated.
  Result<StatusText, ParseError> status_text_after(Status status) {
    StatusText out;
    out.status = status;
    // No text at all after the status keyword is accepted.
    if (pos_ >= end_) return out;
    TRY(expect(' '));
    // as_sent keeps everything after the space, response code included, before it is split.
    out.as_sent = std::string(in_.substr(pos_, end_ - pos_));
    if (peek() == '[') {
      ++pos_;
      const std::size_t close = in_.find(']', pos_);
      if (close == std::string_view::npos || close >= end_) return fail("unterminated response code");
      const std::string_view code = in_.substr(pos_, close - pos_);
      const std::size_t space = code.find(' ');
      ResponseCode rc;
      // For "[UIDVALIDITY 3857529045] UIDs valid" this gives the name UIDVALIDITY, the arguments
      // "3857529045" and the text "UIDs valid".
      rc.name = upper(code.substr(0, space));
      if (rc.name.empty()) return fail("empty response code");
      if (space != std::string_view::npos) rc.arguments = std::string(code.substr(space + 1));
      out.code = std::move(rc);
      pos_ = close + 1;
      // The text after a code is optional, but when present it is set off by a space.
      if (pos_ < end_) TRY(expect(' '));
    }
    out.text = std::string(rest());
    return out;
  }

  // ------------------------------------------------------------ tokens

  Result<std::string, ParseError> astring(std::string_view what) {
    if (peek() == '"') return quoted();
    if (peek() == '{') return literal();
    return atom_text(what, true);
  }

  Result<std::optional<std::string>, ParseError> nstring() {
    if (peek() == '"') return std::optional<std::string>(TRY(quoted()));
    // NIL gives an empty optional, which is distinct from an empty string.
    if (peek() == '{' || peek() == '~') return std::optional<std::string>(TRY(literal()));
    TRY(nil());
    return std::optional<std::string>();
  }

  Result<void, ParseError> nil() {
    const std::string word = upper(TRY(atom_text("NIL", false)));
    if (word != "NIL") return fail("expected NIL");
    return ok;
  }

  Result<std::string, ParseError> quoted() {
    TRY(expect('"'));
    std::string out;
    for (;;) {
      if (pos_ >= end_) return fail("unterminated quoted string");
      const char c = in_[pos_++];
      if (c == '"') return out;
      if (c == '\r' || c == '\n' || c == '\0') return fail("line break or NUL in a quoted string");
      if (c == '\\') {
        if (pos_ >= end_ || (in_[pos_] != '\\' && in_[pos_] != '"')) return fail("invalid escape in a quoted string");
        out += in_[pos_++];
      } else {
        out += c;
      }
    }
  }

  // "{n}" CRLF and n bytes; "~{n}" (binary) and "{n+}" read the same.
  Result<std::string, ParseError> literal() {
    if (peek() == '~') ++pos_;
    TRY(expect('{'));
    const std::size_t from = pos_;
    while (is_digit(peek())) ++pos_;
    std::uint64_t size = 0;
    // A size too large for 64 bits makes from_chars fail.
    const auto r = std::from_chars(in_.data() + from, in_.data() + pos_, size);
    if (from == pos_ || r.ec != std::errc() || r.ptr != in_.data() + pos_) return fail("invalid literal size");
    if (peek() == '+') ++pos_;
    TRY(expect('}'));
    // The literal's bytes begin right after the CRLF that follows the brace.
    if (pos_ + 2 > end_ || in_[pos_] != '\r' || in_[pos_ + 1] != '\n') return fail("expected a line end");
    pos_ += 2;
    // Bytes are taken by count, so a literal may hold CR and LF. For example, "{5}\r\nhello" needs
    // five bytes before end_.
    if (size > end_ - pos_) return fail("literal beyond the response");
    std::string out(in_.substr(pos_, size));
    pos_ += size;
    return out;
  }

  Result<std::string, ParseError> atom_text(std::string_view what, bool allow_bracket) {
    const std::size_t from = pos_;
    while (pos_ < end_ && is_atom_char(in_[pos_], allow_bracket)) {
      // When brackets are not allowed, "BODY[HEADER]" reads as the atom BODY, and the section is
      // left for bracketed().
      if (!allow_bracket && (in_[pos_] == '[' || in_[pos_] == '<')) break;
      ++pos_;
    }
    if (from == pos_) return fail("expected " + std::string(what));
    return std::string(in_.substr(from, pos_ - from));
  }

  Result<std::uint32_t, ParseError> number32() {
    const std::size_t from = pos_;
    while (is_digit(peek())) ++pos_;
    std::uint32_t n = 0;
    const auto r = std::from_chars(in_.data() + from, in_.data() + pos_, n);
    // An empty digit run is "expected a number"; digits such as "4294967296" overflow and are "out
    // of range".
    if (from == pos_) return fail("expected a number");
    if (r.ec != std::errc() || r.ptr != in_.data() + pos_) return fail("number out of range");
    return n;
  }

  // Any value of a data item the client does not use.
  Result<void, ParseError> skip_value(int depth) {
    // Each nested list adds one to depth, so recursion stops past max_nesting levels.
    if (depth > max_nesting) return fail("nesting too deep");
    const char c = peek();
    if (c == '(') {
      ++pos_;
      bool first = true;
      while (peek() != ')') {
        // peek gives '\0' at the end, which does not end the loop by itself, so the end is checked
        // here.
        if (pos_ >= end_) return fail("unterminated list");
        if (!first) TRY(expect(' '));
        first = false;
        TRY(skip_value(depth + 1));
      }
      ++pos_;
      return ok;
    }
    if (c == '"') {
      TRY(quoted());
      return ok;
    }
    if (c == '{' || c == '~') {
      TRY(literal());
      return ok;
    }
    if (c == '\\') {
      TRY(flag());
      return ok;
    }
    TRY(atom_text("value", true));
    // An atom followed by a section ("BODY[1]<0>" inside another item).
    if (peek() == '[') TRY(bracketed());
    if (peek() == '<') TRY(origin());
    return ok;
  }

  // ------------------------------------------------------------ basics

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  // '\0' past end_ matches none of the bytes the parser looks for.
  char peek() const { return pos_ < end_ ? in_[pos_] : '\0'; }
  std::string_view rest() {
    const std::string_view r = in_.substr(pos_, end_ - pos_);
    // rest() consumes everything up to the line end.
    pos_ = end_;
    return r;
  }

  Result<void, ParseError> expect(char c) {
    if (pos_ >= end_ || in_[pos_] != c) {
      if (c == ' ') return fail("expected a space");
      return fail(std::string("expected '") + c + "'");
    }
    ++pos_;
    return ok;
  }

  Result<void, ParseError> at_end() {
    if (pos_ != end_) return fail("unexpected data");
    return ok;
  }

  util::Err<ParseError> fail(std::string what) const {
    // The offset counts from the start of the frame, the tag included.
    return Err{ParseError{what + " at byte " + std::to_string(pos_)}};
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

// Each frame gets a fresh parser, so no state carries over between responses.
Result<Response, ParseError> parse_response(std::string_view frame) { return Parser(frame).response(); }

// Attribute names compare ASCII case-insensitively, so "\noselect" matches "\Noselect".
bool Mailbox::has_attribute(std::string_view attribute) const noexcept {
  for (const std::string& a : attributes) {
    if (util::iequals_ascii(a, attribute)) return true;
  }
  return false;
}

}  // namespace vantory::imap
