/*
 * Answers the browser-history form's two questions about a browser read from the page's object:
 * whether it is installed, as a JSON boolean, and which profiles it has. A profile lookup error is
 * rejected in its JSON form. If that conversion fails, or the profile list cannot be written, the
 * rejection carries the writer's message instead.
 */
#include <utility>

#include "data_source/commands.h"
#include "vantory/browser_history/listing.h"

namespace vantory::app::data_source::commands {

namespace bh = browser_history;

using app::commands::reject_text;
using app::commands::Rejection;

CommandResult browser_history_is_installed(Invocation& call) {
  const auto browser = TRY(call.arg<bh::Browser>("browser", bh::read_browser_object));
  return util::json::Value(bh::is_installed(browser));
}

CommandResult browser_history_get_profiles(Invocation& call) {
  const auto browser = TRY(call.arg<bh::Browser>("browser", bh::read_browser_object));
  auto profiles = bh::get_profiles(browser);
  if (!profiles) {
    auto error = bh::to_json(profiles.error());
    if (!error) return Err{reject_text(error.error().message)};
    return Err{Rejection(std::move(error).value())};
  }
  auto answer = util::json::write(*profiles);
  if (!answer) return Err{reject_text(answer.error().message)};
  return std::move(answer).value();
}

}  // namespace vantory::app::data_source::commands
