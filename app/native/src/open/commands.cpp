#include "commands.h"

#include "vantory/app/localize/manager.h"
#include "vantory/url/url.h"

namespace vantory::app::open::commands {

using app::commands::CommandResult;
using app::commands::reject_text;

CommandResult open_url(app::commands::Invocation& call) {
  const auto localization = TRY(call.state<localize::LocalizationManager>("localizationManager"));
  const auto text = TRY(call.arg<std::string>("url"));

  const auto url = url::Url::parse(text);
  if (!url) return Err{reject_text("invalid url: " + std::string(url.error().text()))};
  if (url->scheme() != "https") return Err{reject_text("Refusing to open non-HTTPS URL")};

  // The user sees the address as it will be opened (lower-case host, "/"
  // for an empty path).
  shell::MessageDialog dialog;
  dialog.title = localization->get_message("open_external_url_title");
  dialog.message = localization->get_message("open_external_url_message") + "\n\n" + url->href();
  dialog.ok_label = localization->get_message("dialog_yes");
  dialog.cancel_label = localization->get_message("dialog_cancel");

  const auto answer = call.app().shell().ask(call.window(), std::move(dialog));
  if (!answer) return Err{reject_text("channel closed")};
  if (*answer == shell::DialogAnswer::cancel) return nullptr;
  // The launcher's own error may name the address; the page gets none of it.
  if (!shell::open_detached(url->href())) return Err{reject_text("Could not open url")};
  return nullptr;
}

}  // namespace vantory::app::open::commands
