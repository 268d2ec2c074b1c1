// The on-device language model. It exists only on another desktop platform:
// here the model is never available and no request is ever made.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "vantory/util/json/mapping.h"

namespace vantory::llm {

enum class Availability { available, device_not_eligible, not_enabled, model_not_ready, unknown };

inline constexpr std::array<std::string_view, 5> availability_names{"available", "device_not_eligible", "not_enabled",
                                                                    "model_not_ready", "unknown"};

constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<Availability>) {
  return availability_names;
}

// What this platform offers: always `device_not_eligible`.
constexpr Availability availability() { return Availability::device_not_eligible; }

}  // namespace vantory::llm
