// A value of the result with the origins of the evidence behind it, with or
// without a confidence.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "discovery/transformer/origins.h"
#include "vantory/core/account.h"
#include "vantory/core/confidence.h"

namespace vantory::app::discovery::transformer {

// JSON {"sources", "value"}.
template <class T>
struct AccountValue {
  Origins sources;
  T value;

  static constexpr std::array json_keys{"sources", "value"};
};

// JSON {"confidence", "sources", "value"}.
template <class T>
struct ConfidentAccountValue {
  core::Confidence confidence = 0;
  Origins sources;
  T value;

  static constexpr std::array json_keys{"confidence", "sources", "value"};

  // Both origins, this value, and the smaller confidence: a judgement that
  // needs both pieces of evidence is no surer than the weaker one.
  ConfidentAccountValue zip(const ConfidentAccountValue& other) && {
    sources.merge(other.sources);
    confidence = std::min(confidence, other.confidence);
    return std::move(*this);
  }
};

// A text of the run's result, borrowed.
inline ConfidentAccountValue<std::string_view> from_core(
    const Context& context, const core::ConfidentValue<core::AccountValue<std::string>>& value) {
  return {value.confidence, Origins::of(context, value.value.slices), value.value.value};
}

}  // namespace vantory::app::discovery::transformer
