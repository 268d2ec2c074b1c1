// The browsers whose history is read. Chrome, Chromium and Edge form the
// Chromium family; Firefox has its own profile list and history schema.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "vantory/util/json/mapping.h"

namespace vantory::browser_history {

enum class Browser { chrome, chromium, edge, firefox };

inline constexpr std::array<std::string_view, 4> browser_names{"chrome", "chromium", "edge", "firefox"};

constexpr std::string_view name_of(Browser b) { return browser_names[static_cast<std::size_t>(b)]; }
constexpr bool is_chromium_family(Browser b) { return b != Browser::firefox; }

// As a plain name ("chrome"): the tag inside profiles and errors.
constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<Browser>) { return browser_names; }

// As an object {"type": name}: the browser of a slice origin and of the
// profile commands. Reads {"type": name, ...} or [name].
util::json::Value write_browser_object(Browser b);
util::Result<Browser, util::json::Error> read_browser_object(const util::json::Value& v);

}  // namespace vantory::browser_history
