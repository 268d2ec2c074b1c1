/*
 * Reads the written syntax of an address list into entries. A tokenizer splits the text into
 * atoms, quoted strings, domain literals and single-character specials, dropping comments and
 * white space; a recursive parser over those tokens reads a comma-separated list of mailboxes and
 * groups. Display names are only checked and then dropped, and each address is rebuilt from its
 * tokens without line breaks. The first error ends the whole read with a short text, so one bad
 * entry fails the list.
 */
#include "message/address_syntax.h"

#include <cstdint>

namespace vantory::email_inbox::message {

namespace {

// Text in a place where no address syntax allows it.
constexpr std::string_view not_an_address = "text that is not an address";
// Text that reads but holds no address, such as a bare name "John Smith".
constexpr std::string_view no_address = "no address could be read";

enum class Kind : std::uint8_t { atom, quoted, domain_literal, special };

// A lexical unit, with the text it was written as (a quoted string or a
// domain literal with its delimiters); comments and white space fall away.
struct Token {
  Kind kind;
  std::string_view text;
};

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_atext(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;  // UTF-8 (or 8-bit) text of real mail
  if (u <= 0x20 || u == 0x7f) return false;
  // The dot is left out of atoms, so "a.b" becomes three tokens and the parser can check
  // dot-separated words.
  return std::string_view("()<>[]:;@\\,.\"").find(c) == std::string_view::npos;
}

Result<std::vector<Token>, std::string> tokenize(std::string_view in) {
  std::vector<Token> tokens;
  std::size_t pos = 0;
  // The end of a quoted string or domain literal opened at `pos`, past its
  // closing character; a backslash quotes the character after it.
  const auto delimited = [&](char close) -> std::size_t {
    // Scanning starts past the opening character. Inside a domain literal an unquoted "[" ends the
    // search, so "[1.2[3]" is unterminated.
    for (std::size_t at = pos + 1; at < in.size(); ++at) {
      if (in[at] == '\\') {
        ++at;
      } else if (in[at] == close) {
        return at + 1;
      } else if (close == ']' && in[at] == '[') {
        break;
      }
    }
    return std::string_view::npos;
  };
  while (pos < in.size()) {
    const char c = in[pos];
    if (is_white_space(c)) {
      ++pos;
    } else if (c == '(') {
      // Nested comments are counted: "(a (b) c)" goes to depth 1, 2, 1 and 0, and the scan stops
      // past the last ")". A ")" outside any comment falls through to the final branch.
      int depth = 0;
      do {
        if (in[pos] == '\\') {
          ++pos;
        } else if (in[pos] == '(') {
          ++depth;
        } else if (in[pos] == ')') {
          --depth;
        }
        ++pos;
      } while (depth > 0 && pos < in.size());
      if (depth > 0) return Err{std::string("unterminated comment")};
    } else if (c == '"' || c == '[') {
      const std::size_t end = delimited(c == '"' ? '"' : ']');
      if (end == std::string_view::npos) {
        return Err{std::string(c == '"' ? "unterminated quoted string" : "unterminated domain literal")};
      }
      tokens.push_back({c == '"' ? Kind::quoted : Kind::domain_literal, in.substr(pos, end - pos)});
      pos = end;
    } else if (std::string_view("<>@,:;.").find(c) != std::string_view::npos) {
      tokens.push_back({Kind::special, in.substr(pos, 1)});
      ++pos;
    } else if (is_atext(c)) {
      const std::size_t from = pos;
      while (pos < in.size() && is_atext(in[pos])) ++pos;
      tokens.push_back({Kind::atom, in.substr(from, pos - from)});
    } else {
      return Err{std::string(not_an_address)};  // ")", "]", "\", a control character
    }
  }
  return tokens;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  // Empty entries between commas are skipped, so ",," or a leading or trailing comma add nothing,
  // and empty input gives an empty list.
  Result<std::vector<WrittenEntry>, std::string> list() {
    std::vector<WrittenEntry> entries;
    while (i_ < t_.size()) {
      if (at(',')) {
        ++i_;
        continue;
      }
      entries.push_back(TRY(entry(true)));
      if (i_ < t_.size() && !at(',')) return fail(not_an_address);
    }
    return entries;
  }

 private:
  // One mailbox or group, told apart by what ends its first part.
  Result<WrittenEntry, std::string> entry(bool group_allowed) {
    // The first of these delimiters decides the kind: "Name <a@b>" stops at "<", "team: a@b;" at
    // ":", and a plain "a@b" runs to "," or the end.
    std::size_t end = i_;
    while (end < t_.size() && !is_special(end, "<:,;>")) ++end;
    if (is_special(end, "<")) {
      // The name may be empty ("<a@b>") and may hold at signs, as in "a@b <a@b>".
      TRY(phrase(i_, end, true));
      i_ = end;
      return WrittenEntry{false, {TRY(angle_address())}};
    }
    if (is_special(end, ":")) {
      if (!group_allowed) return fail("a group inside a group");
      if (end == i_) return fail(not_an_address);
      TRY(phrase(i_, end, false));
      i_ = end + 1;
      WrittenEntry group{true, {}};
      for (;;) {
        if (i_ >= t_.size()) return fail("unterminated group");
        if (at(';')) break;
        if (at(',')) {
          ++i_;
          continue;
        }
        // Members are read with groups refused, so a nested ":" fails; each member gives exactly
        // one address. "team:;" yields a group with no addresses.
        group.addresses.push_back(std::move(TRY(entry(false)).addresses.front()));
        if (i_ < t_.size() && !at(',') && !at(';')) return fail(not_an_address);
      }
      ++i_;
      return group;
    }
    // Nothing comes before the delimiter: a stray ";" outside a group is misplaced text, while a
    // stray ">" holds no address.
    if (end == i_) return fail(i_ < t_.size() && at(';') ? not_an_address : no_address);
    std::string address = TRY(address_spec(i_, end));
    i_ = end;
    return WrittenEntry{false, {std::move(address)}};
  }

  // "<" [route ":"] address ">"; the route of old mail is passed over.
  Result<std::string, std::string> angle_address() {
    ++i_;
    if (at('@')) {
      while (i_ < t_.size() && !at(':') && !at('>')) ++i_;
      if (!at(':')) return fail(i_ < t_.size() ? not_an_address : "unterminated angle address");
      ++i_;
    }
    std::size_t end = i_;
    while (end < t_.size() && !is_special(end, ">")) ++end;
    if (end >= t_.size()) return fail("unterminated angle address");
    // "<>" holds no address.
    if (end == i_) return fail(no_address);
    std::string address = TRY(address_spec(i_, end));
    i_ = end + 1;
    return address;
  }

  // Words and dots (and, before an angle address, at signs).
  Result<void, std::string> phrase(std::size_t from, std::size_t to, bool at_sign_allowed) const {
    for (std::size_t k = from; k < to; ++k) {
      const Token& token = t_[k];
      // Domain literals and any special other than "." (or "@" where allowed) make the name
      // invalid.
      if (token.kind == Kind::atom || token.kind == Kind::quoted || is_special(k, ".")) continue;
      if (at_sign_allowed && is_special(k, "@")) continue;
      return fail(not_an_address);
    }
    return ok;
  }

  // local-part ["@" domain], the tokens [from, to) exactly.
  Result<std::string, std::string> address_spec(std::size_t from, std::size_t to) const {
    std::string written;
    std::size_t k = from;
    bool word_last = false;
    bool any_word = false;
    // Only two words in a row are refused, so dots may lead, trail or repeat in the local part:
    // ".a..b" is accepted.
    for (; k < to && !is_special(k, "@"); ++k) {
      const bool word = t_[k].kind == Kind::atom || t_[k].kind == Kind::quoted;
      if (!word && !is_special(k, ".")) return fail(not_an_address);
      // Two words without a dot between them are a name, not an address.
      if (word && word_last) return fail(no_address);
      word_last = word;
      any_word = any_word || word;
      append(written, t_[k]);
    }
    if (!any_word) return fail(no_address);
    // Without an at sign the local part alone is the address, e.g. "postmaster".
    if (k == to) return written;  // no domain
    written += '@';
    ++k;
    if (k == to) return fail(no_address);
    // The domain is either one domain literal or dot-separated atoms: "a@" and "a@b." hold no
    // address, "a@.b" is misplaced text.
    if (t_[k].kind == Kind::domain_literal) {
      append(written, t_[k++]);
    } else {
      for (;;) {
        if (k >= to || t_[k].kind != Kind::atom) return fail(k >= to ? no_address : not_an_address);
        append(written, t_[k++]);
        if (k >= to || !is_special(k, ".")) break;
        written += '.';
        ++k;
      }
    }
    if (k != to) return fail(not_an_address);
    return written;
  }

  // A quoted string or domain literal folded over lines is one line.
  static void append(std::string& out, const Token& token) {
    for (const char c : token.text) {
      // Only line breaks go; quotes, brackets and backslashes stay, so "\"a b\"@x" is kept as
      // written.
      if (c != '\r' && c != '\n') out += c;
    }
  }

  // Only the first character is compared, since every special token is one character long.
  bool is_special(std::size_t k, std::string_view which) const {
    return k < t_.size() && t_[k].kind == Kind::special && which.find(t_[k].text.front()) != std::string_view::npos;
  }
  bool at(char c) const { return is_special(i_, std::string_view(&c, 1)); }
  static Err<std::string> fail(std::string_view why) { return Err{std::string(why)}; }

  std::vector<Token> t_;
  std::size_t i_ = 0;
};

}  // namespace

Result<std::vector<WrittenEntry>, std::string> read_address_syntax(std::string_view raw) {
  // A tokenizer error is returned before any parsing starts.
  return Parser(TRY(tokenize(raw))).list();
}

}  // namespace vantory::email_inbox::message
