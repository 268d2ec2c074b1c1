// A small, strict reader of INI text (Firefox's "profiles.ini").
//
//   auto ini = TRY(ini::Parser::parse(text));    // ini::Error names the line
//   for (const std::string& s : ini.sections()) ... ini.get(s, "Path") ...
//
// Sections keep the order in which their first header appears, so profiles
// are listed in the file's order. Lines are trimmed of Unicode white space;
// blank lines and lines starting with '#' or ';' are skipped; "[name]" opens
// (or reopens) a section; "key = value" splits at the first '='. Anything
// else stops the parse with the number of the offending line (from 1,
// counting every physical line). Nothing is unquoted or case-folded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vantory/util/result.h"

namespace vantory::browser_history::ini {

struct Error {
  enum class Kind { empty_section_name, empty_key, key_value_before_section, invalid_line_format };
  Kind kind;
  std::size_t line;  // from 1

  // "Empty section name at line 3", ...
  std::string to_string() const;
  friend bool operator==(const Error&, const Error&) = default;
};

class Parser {
 public:
  // `text` is the whole file, already decoded as UTF-8.
  static Result<Parser, Error> parse(std::string_view text);

  // Section names in the order of their first header, each once.
  const std::vector<std::string>& sections() const noexcept { return order_; }

  // The value of `key` in `section` (both compared exactly), or none.
  std::optional<std::string_view> get(std::string_view section, std::string_view key) const;

 private:
  using Pairs = std::unordered_map<std::string, std::string>;
  std::vector<std::string> order_;
  std::unordered_map<std::string, Pairs> sections_;
};

}  // namespace vantory::browser_history::ini
