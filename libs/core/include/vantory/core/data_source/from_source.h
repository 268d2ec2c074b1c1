// The wrapper that names the kind of the source whose operation failed.
// JSON {"type": "data_source_<kind>", "details": the kind's error}.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vantory::core::data_source {

// "data_source_<name>": the tag of a kind's wrapper in the error unions.
template <class A>
struct ErrorTag {
  static constexpr std::string_view prefix = "data_source_";
  static constexpr auto chars = [] {
    std::array<char, prefix.size() + A::name.size()> out{};
    for (std::size_t i = 0; i < prefix.size(); ++i) out[i] = prefix[i];
    for (std::size_t i = 0; i < A::name.size(); ++i) out[prefix.size() + i] = A::name[i];
    return out;
  }();
  static constexpr std::string_view value{chars.data(), chars.size()};
};

// The error `details` of an operation of a source of kind A.
template <class A, class T>
struct FromSource {
  using Adapter = A;
  static constexpr std::string_view tag = ErrorTag<A>::value;
  T details;
};

template <class A>
using BootstrapFailure = FromSource<A, typename A::BootstrapError>;
template <class A>
using EstimateTaskSizeFailure = FromSource<A, typename A::EstimateTaskSizeError>;
template <class A>
using CollectFailure = FromSource<A, typename A::CollectError>;
template <class A>
using CollectElementFailure = FromSource<A, typename A::CollectElementError>;

}  // namespace vantory::core::data_source
