/*
 * Splits INI text into lines and turns them into sections of key-value pairs. order_ keeps each
 * section's first position, and sections_ holds its pairs. The parse stops at the first bad line
 * and reports its number, counted from 1. get looks pairs up by exact name, and to_string turns a
 * parse error into text.
 */
#include "ini/parser.h"

#include "vantory/util/text.h"

namespace vantory::browser_history::ini {

std::string Error::to_string() const {
  const std::string n = std::to_string(line);
  switch (kind) {
    case Kind::empty_section_name: return "Empty section name at line " + n;
    case Kind::empty_key: return "Empty key at line " + n;
    case Kind::key_value_before_section: return "Key-value pair found before any section at line " + n;
    case Kind::invalid_line_format: return "Invalid line format at line " + n;
  }
  // Reached only for a value outside the enum's four kinds.
  return "Invalid line format at line " + n;
}

Result<Parser, Error> Parser::parse(std::string_view text) {
  using Kind = Error::Kind;
  Parser out;
  Pairs* current = nullptr;
  std::size_t line_number = 0;
  std::size_t pos = 0;
  // A last line without '\n' is still read, and a final '\n' ends the loop without adding an empty
  // line.
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    ++line_number;
    // A carriage return before the line feed is part of the line ending;
    // trimming white space removes it along with the rest.
    line = util::trim_unicode_white_space(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      const std::string name(util::trim_unicode_white_space(line.substr(1, line.size() - 2)));
      if (name.empty()) return Err{Error{Kind::empty_section_name, line_number}};
      // A repeated header reopens the existing section: later keys join it, overwrite equal keys,
      // and order_ keeps the name once.
      auto [it, inserted] = out.sections_.try_emplace(name);
      if (inserted) out.order_.push_back(name);
      current = &it->second;
      continue;
    }

    const std::size_t eq = line.find('=');
    // Any other line without '=', e.g. "[a" or "foo", is an error.
    if (eq == std::string_view::npos) return Err{Error{Kind::invalid_line_format, line_number}};
    const std::string_view key = util::trim_unicode_white_space(line.substr(0, eq));
    if (key.empty()) return Err{Error{Kind::empty_key, line_number}};
    // The key is checked first, so "=x" before any header reports empty_key, not
    // key_value_before_section.
    if (!current) return Err{Error{Kind::key_value_before_section, line_number}};
    (*current)[std::string(key)] = std::string(util::trim_unicode_white_space(line.substr(eq + 1)));
  }
  return out;
}

std::optional<std::string_view> Parser::get(std::string_view section, std::string_view key) const {
  // The maps are keyed by std::string, so both names are copied for the lookup.
  const auto s = sections_.find(std::string(section));
  if (s == sections_.end()) return std::nullopt;
  const auto v = s->second.find(std::string(key));
  if (v == s->second.end()) return std::nullopt;
  return std::string_view(v->second);
}

}  // namespace vantory::browser_history::ini
