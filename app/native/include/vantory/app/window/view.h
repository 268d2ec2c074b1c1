// The five windows of the application, by the label of their configuration.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/util/result.h"

namespace vantory::app::window {

enum class WindowView : std::uint8_t { main, notices, preferences, filter_rules, discovery_errors };

inline constexpr std::array<WindowView, 5> all_views{WindowView::main, WindowView::notices, WindowView::preferences,
                                                     WindowView::filter_rules, WindowView::discovery_errors};

std::string_view label(WindowView view) noexcept;

// The catalogue key of the view's title: "window_title_" and the label.
std::string title_key(WindowView view);

// Shows and focuses the view's window when it is open; otherwise builds it
// from its configuration with the localized title. Runs on a worker thread:
// it waits for the shell's main thread and holds no lock meanwhile.
Result<void, Error> open_window(WindowView view, App& app);

}  // namespace vantory::app::window
