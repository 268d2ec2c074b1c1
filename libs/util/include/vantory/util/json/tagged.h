// One case of a tagged union as the program writes its errors: the case's
// tag and its details, {"type": tag, "details": details}, or {"type": tag}
// alone for a case without details.
//
//   using MissingUrl = util::json::Tagged<"missing_url", ElementTitle>;
//   using MissingTitle = util::json::Tagged<"missing_title">;
//   using ParseElementError = std::variant<MissingTitle, MissingUrl>;
//
// Two cases with the same tag and details are one type, wherever they are
// declared: they are the same error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vantory::util::json {

// A tag as a template argument: its characters and a final NUL.
template <std::size_t N>
struct TagName {
  char chars[N]{};

  constexpr TagName() = default;
  constexpr TagName(const char (&text)[N]) { std::copy_n(text, N, chars); }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

template <TagName Name, class Details = void>
struct Tagged {
  static constexpr std::string_view tag = Name.view();
  Details details;
};

template <TagName Name>
struct Tagged<Name, void> {
  static constexpr std::string_view tag = Name.view();
};

}  // namespace vantory::util::json
