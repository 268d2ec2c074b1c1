/*
 * Reads a registry document in one forward pass over a string_view, keeping only a byte position
 * and building ServiceInformation entries in place. document() expects a top-level array of
 * entries; each entry, colour, domain, platform set and localization is read by object(), which
 * allows only its listed keys, each at most once, and reports which ones it saw so the caller can
 * check the required ones. Strings are decoded escape by escape and checked as UTF-8, numbers only
 * as bytes of 0 to 255. Any shape the reader does not know makes the step return false, which
 * stops the whole read with nullopt.
 */
#include "registry_reader.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "vantory/util/text.h"

namespace vantory::core {

namespace {

// Reads the document as the strict reader would, for the shapes it knows;
// every step answers false at the first thing it does not know, and the
// whole read gives up.
class OnePassReader {
 public:
  explicit OnePassReader(std::string_view text) : text_(text) {}

  // An empty array `[]` gives no entries; after the closing bracket only white space may follow,
  // so "[] x" fails.
  std::optional<std::vector<ServiceInformation>> document() {
    std::vector<ServiceInformation> entries;
    // The shipped document holds a little more than one entry per kilobyte;
    // room for a tenth more, so that the entries are never moved.
    entries.reserve(text_.size() / 900 + 16);
    skip_white_space();
    if (!consume('[')) return std::nullopt;
    skip_white_space();
    if (!consume(']')) {
      do {
        skip_white_space();
        // The entry is filled where it lies in the vector; if it fails, the whole vector is
        // discarded, so a half-read entry never gets out.
        if (!entry(entries.emplace_back())) return std::nullopt;
        skip_white_space();
      } while (consume(','));
      if (!consume(']')) return std::nullopt;
    }
    skip_white_space();
    if (pos_ != text_.size()) return std::nullopt;
    return entries;
  }

 private:
  // Checks the bound first, so peeking at the end of the text is false rather than out of range.
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool consume(char c) {
    if (!at(c)) return false;
    ++pos_;
    return true;
  }
  // Only the four JSON white-space bytes; anything else stops the skip.
  void skip_white_space() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return;
      ++pos_;
    }
  }
  // substr stops at the end of the text, so a word cut off by the end simply does not match.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // A key without escapes: its bytes are the key.
  std::optional<std::string_view> key() {
    if (!consume('"')) return std::nullopt;
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') break;
      if (c == '\\' || c < 0x20) return std::nullopt;
      ++pos_;
    }
    if (!consume('"')) return std::nullopt;
    // pos_ is already past the closing quote, hence the -1: for `"id":` the key starts after the
    // first quote and has length 2.
    const std::string_view k = text_.substr(start, pos_ - 1 - start);
    // After this the colon and the white space around it are consumed, so the caller stands at the
    // value.
    if (!util::is_valid_utf8(k)) return std::nullopt;
    skip_white_space();
    if (!consume(':')) return std::nullopt;
    skip_white_space();
    return k;
  }

  // Calls field(key) for every member of an object; `known` keys, each at
  // most once, and nothing else.
  template <std::size_t N, class Field>
  bool object(const std::array<std::string_view, N>& known, std::bitset<N>& seen, Field&& field) {
    if (!consume('{')) return false;
    skip_white_space();
    // An empty object succeeds with nothing marked in `seen`; callers check `seen` for their
    // required keys.
    if (consume('}')) return true;
    do {
      skip_white_space();
      const auto k = key();
      if (!k) return false;
      std::size_t which = N;
      for (std::size_t i = 0; i < N; ++i) {
        if (*k == known[i]) which = i;
      }
      if (which == N || seen[which]) return false;
      seen[which] = true;
      // field(which) reads the value starting at pos_, right after the colon.
      if (!field(which)) return false;
      skip_white_space();
    } while (consume(','));
    return consume('}');
  }

  // Exactly four hex digits of either case, most significant first: "00e9" gives 0xE9, 233; the
  // end of the text or any other byte fails.
  bool hex4(unsigned& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
      value = value * 16 + digit;
    }
    return true;
  }

  // Skips eight bytes at a time while none of them is a quote, a backslash
  // or a control character.
  void skip_plain_string_bytes() {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    // True when some byte of v is zero; XOR with a byte repeated in every lane turns the lanes
    // equal to that byte into zeros.
    auto has_zero_byte = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    // Only whole eight-byte words; the tail is left to the byte loop in string().
    while (pos_ + 8 <= text_.size()) {
      std::uint64_t word;
      // memcpy reads the eight bytes from any position, without an alignment requirement.
      std::memcpy(&word, text_.data() + pos_, sizeof word);
      // The three tests only decide where the fast skip stops; string() checks the following bytes
      // one by one, so stopping early costs speed, not correctness.
      if (has_zero_byte(word ^ (ones * '"')) || has_zero_byte(word ^ (ones * '\\')) ||
          ((word - ones * 0x20) & ~word & highs) != 0) {
        return;
      }
      pos_ += 8;
    }
  }

  // Repeats: a run of plain bytes, checked and appended, then one escape, until the closing quote.
  bool string(std::string& out) {
    if (!consume('"')) return false;
    while (true) {
      const std::size_t start = pos_;
      skip_plain_string_bytes();
      while (pos_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++pos_;
      }
      const std::string_view run = text_.substr(start, pos_ - start);
      // A run ends only at a quote, a backslash, a control byte or the end of the text, all single
      // bytes below 0x80, so no multi-byte character is ever split between runs.
      if (!util::is_valid_utf8(run)) return false;
      out.append(run);
      if (consume('"')) return true;
      // A stop at anything other than a quote or a backslash is a raw control byte or the end of
      // the text, and both fail.
      if (!consume('\\') || pos_ >= text_.size()) return false;
      switch (text_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          // A low surrogate on its own fails.
          if (!hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          util::append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        // Any other escape letter fails the read.
        default: return false;
      }
    }
  }

  // An integer of 0 to 255, written as JSON writes it.
  bool byte(std::uint8_t& out) {
    const std::size_t start = pos_;
    unsigned value = 0;
    // At most four digits are taken, which is enough to see that a number is too long: "1000" has
    // four digits and fails.
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && pos_ - start < 4) {
      value = value * 10 + static_cast<unsigned>(text_[pos_++] - '0');
    }
    const std::size_t digits = pos_ - start;
    // "0" passes, "07" fails for its leading zero, "256" for its value, and "-1" fails because it
    // starts with no digit.
    if (digits == 0 || digits > 3 || (digits > 1 && text_[start] == '0') || value > 255) return false;
    // A fraction or an exponent fails: "12.0" is not read as 12.
    if (at('.') || at('e') || at('E')) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
  }

  bool boolean(bool& out) {
    if (literal("true")) {
      out = true;
      return true;
    }
    if (literal("false")) {
      out = false;
      return true;
    }
    return false;
  }

  std::optional<std::string> text() {
    std::string out;
    if (!string(out)) return std::nullopt;
    return out;
  }

  // The address is decoded as a string first; one that url::Url::parse refuses fails the read.
  std::optional<url::Url> url() {
    std::string address;
    if (!string(address)) return std::nullopt;
    auto parsed = url::Url::parse(address);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
  }

  // A plain value, or {"default", "localized"}.
  template <class T>
  std::optional<ServiceLocalization<T>> localization(std::optional<T> (OnePassReader::*plain)()) {
    // A leading quote chooses the plain form; anything else must be the object form.
    if (at('"')) {
      auto value = (this->*plain)();
      if (!value) return std::nullopt;
      return ServiceLocalization<T>(std::move(*value));
    }
    static constexpr std::array<std::string_view, 2> keys{"default", "localized"};
    std::bitset<2> seen;
    std::optional<T> default_value;
    std::map<std::string, T> localized;
    const bool read = object(keys, seen, [&](std::size_t which) {
      // The default is read with the same plain reader as the localized values.
      if (which == 0) return (default_value = (this->*plain)()).has_value();
      if (!consume('{')) return false;
      skip_white_space();
      if (consume('}')) return true;
      do {
        skip_white_space();
        const auto language = key();
        if (!language) return false;
        auto value = (this->*plain)();
        if (!value) return false;
        // A language given twice: the strict reader knows which one holds.
        if (!localized.try_emplace(std::string(*language), std::move(*value)).second) return false;
        skip_white_space();
      } while (consume(','));
      return consume('}');
    });
    // Both keys are required: {"default": "x"} alone fails.
    if (!read || !seen.all()) return std::nullopt;
    return ServiceLocalization<T>(Localized<T>{std::move(*default_value), std::move(localized)});
  }

  template <class T>
  bool optional_localization(std::optional<ServiceLocalization<T>>& out, std::optional<T> (OnePassReader::*plain)()) {
    // null leaves `out` as it was.
    if (literal("null")) return true;
    auto value = localization(plain);
    if (!value) return false;
    out.emplace(std::move(*value));
    return true;
  }

  template <class T>
  bool required_localization(ServiceLocalization<T>& out, std::optional<T> (OnePassReader::*plain)()) {
    auto value = localization(plain);
    if (!value) return false;
    out = std::move(*value);
    return true;
  }

  // All of r, g and b are required, each read by byte() as 0 to 255.
  bool color(ServiceColor& out) {
    static constexpr std::array<std::string_view, 3> keys{"r", "g", "b"};
    std::bitset<3> seen;
    return object(keys, seen,
                  [&](std::size_t which) {
                    return byte(which == 0 ? out.r : which == 1 ? out.g : out.b);
                  }) &&
           seen.all();
  }

  bool domain(ServiceDomain& out) {
    static constexpr std::array<std::string_view, 2> keys{"name", "include_subdomains"};
    std::bitset<2> seen;
    return object(keys, seen,
                  [&](std::size_t which) { return which == 0 ? string(out.name) : boolean(out.include_subdomains); }) &&
           seen[0];
  }

  // `element` reads one item at the current position; items are separated by commas, with white
  // space allowed around them.
  template <class Element>
  bool array(Element element) {
    if (!consume('[')) return false;
    skip_white_space();
    if (consume(']')) return true;
    do {
      skip_white_space();
      if (!element()) return false;
      skip_white_space();
    } while (consume(','));
    return consume(']');
  }

  bool platforms(ServicePlatforms& out) {
    static constexpr std::array<std::string_view, 2> keys{"domains", "names"};
    std::bitset<2> seen;
    return object(keys, seen,
                  [&](std::size_t which) {
                    // Each domain is appended first and then read into place; if that read fails,
                    // the whole document fails, so the partly read domain is never used.
                    if (which == 0) return array([&] { return domain(out.domains.emplace_back()); });
                    return array([&] {
                      auto name = text();
                      if (name) out.names.push_back(std::move(*name));
                      return name.has_value();
                    });
                  }) &&
           seen.all();
  }

  bool entry(ServiceInformation& out) {
    static constexpr std::array<std::string_view, 7> keys{
        "id", "name", "description", "website", "color", "account_deletion", "platforms"};
    std::bitset<7> seen;
    const bool read = object(keys, seen, [&](std::size_t which) {
      switch (which) {
        case 0: return string(out.id);
        case 1: return required_localization(out.name, &OnePassReader::text);
        case 2: return optional_localization(out.description, &OnePassReader::text);
        case 3: return optional_localization(out.website, &OnePassReader::url);
        case 4: return color(out.color);
        case 5: return required_localization(out.account_deletion, &OnePassReader::text);
        // The default case is index 6, "platforms".
        default: return platforms(out.platforms);
      }
    });
    // Required: all but the description and the website.
    return read && seen[0] && seen[1] && seen[4] && seen[5] && seen[6];
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// A fresh reader for each call, starting at position 0; nullopt means that some part of the
// document has a shape this reader does not know.
std::optional<std::vector<ServiceInformation>> read_registry_in_one_pass(std::string_view document) {
  return OnePassReader(document).document();
}

}  // namespace vantory::core
