#include "vantory/app/window/view.h"

#include "vantory/app/setup_localized.h"

namespace vantory::app::window {

namespace {
constexpr std::array<std::string_view, all_views.size()> labels{"main", "notices", "preferences", "filter_rules",
                                                                "discovery_errors"};
}  // namespace

std::string_view label(WindowView view) noexcept { return labels[static_cast<std::size_t>(view)]; }

std::string title_key(WindowView view) { return "window_title_" + std::string(label(view)); }

Result<void, Error> open_window(WindowView view, App& app) {
  const std::string name(label(view));
  const bool was_open = TRY(app.shell().focus_if_open(name).map_error(Error::shell));
  if (was_open) return ok;

  const auto titles = app.state<WindowTitles>();
  if (!titles) throw BrokenInvariant("Failed to read window titles");
  // Copied and released before the window is built.
  std::uint64_t generation = titles->current().generation;
  std::string title = titles->title(view);

  const shell::WindowConfig* config = app.config().window(name);
  if (config == nullptr) return Err{Error::shell({"window not found"})};
  TRY(app.shell().create_window(*config, std::move(title)).map_error(Error::shell));

  // A change of language retitles the windows that are open; this one may
  // have been built in the meantime with the title from before. Each turn
  // gives it the newest title; a change after the last look finds it open.
  for (WindowTitles::Snapshot latest = titles->current(); latest.generation != generation; latest = titles->current()) {
    TRY(app.shell().set_title_if_open(name, latest.titles[static_cast<std::size_t>(view)]).map_error(Error::shell));
    generation = latest.generation;
  }
  return ok;
}

}  // namespace vantory::app::window
