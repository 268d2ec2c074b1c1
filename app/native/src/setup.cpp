#include "vantory/app/setup.h"

#include <memory>
#include <string_view>

#include "vantory/app/discovery/errors_store.h"
#include "vantory/app/discovery/progress_clock.h"
#include "vantory/app/filter_rules/manager.h"
#include "vantory/app/localize/manager.h"
#include "vantory/app/preferences/manager.h"
#include "vantory/app/preferences/persistence.h"
#include "vantory/app/setup_localized.h"
#include "vantory/app/versioned_persistence.h"
#include "vantory/browser_history/private_copies.h"
#include "vantory/util/free_memory.h"

namespace vantory::app {

Result<void, Error> setup(App& app) {
  // The program stays open between discoveries: what one freed must not
  // stay resident until it ends.
  util::limit_retained_memory();
  preferences::Preferences loaded = TRY(preferences::persistence::load_preferences(app));
  // What ended runs left behind: the temporary files of saves they were
  // in, and the private copies of browser databases they were reading.
  for (const std::string_view file : {preferences::persistence::file_name, filter_rules::file_name}) {
    versioned_persistence::remove_stale_temporaries(TRY(versioned_persistence::get_file_path(app, file)));
  }
  browser_history::remove_stale_private_copies();
  localize::LocalizationStore store = localize::load_localizations(loaded.locale);
  TRY(setup_localized(app, {std::make_shared<const localize::LocalizationStore>(store), 0}));
  TRY(filter_rules::setup_filter_rules(app));
  discovery::setup_vantory_errors(app);
  // A clock registered before the setup (a test's) stays.
  app.manage(std::make_shared<const discovery::ProgressClock>(discovery::ProgressClock::steady()));
  app.manage(std::make_shared<localize::LocalizationManager>(std::move(store)));
  app.manage(TRY(preferences::PreferencesManager::create(std::move(loaded), app)));
  return ok;
}

std::string setup_failure_message(const Error& error) {
  return "Failed to setup app: error encountered during setup hook: " + error.to_string();
}

}  // namespace vantory::app
