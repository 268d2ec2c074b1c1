// The wrapper that names the kind of the source whose operation failed.
// JSON {"type": "data_source_<kind>", "details": the kind's error}.
#pragma once

#include <algorithm>
#include <string_view>

#include "vantory/util/json/tagged.h"

namespace vantory::core::data_source {

// "data_source_<name>": the tag of a kind's wrapper in the error unions.
template <class A>
inline constexpr auto from_source_tag = [] {
  constexpr std::string_view prefix = "data_source_";
  util::json::TagName<prefix.size() + A::name.size() + 1> tag;
  std::copy(prefix.begin(), prefix.end(), tag.chars);
  std::copy(A::name.begin(), A::name.end(), tag.chars + prefix.size());
  return tag;
}();

// The error `details` of an operation of a source of kind A.
template <class A, class T>
using FromSource = util::json::Tagged<from_source_tag<A>, T>;

template <class A>
using BootstrapFailure = FromSource<A, typename A::BootstrapError>;
template <class A>
using EstimateTaskSizeFailure = FromSource<A, typename A::EstimateTaskSizeError>;
template <class A>
using CollectFailure = FromSource<A, typename A::CollectError>;
template <class A>
using CollectElementFailure = FromSource<A, typename A::CollectElementError>;

}  // namespace vantory::core::data_source
