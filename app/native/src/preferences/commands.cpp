#include "commands.h"

#include "json.h"
#include "vantory/app/localize/manager.h"
#include "vantory/app/preferences/manager.h"
#include "vantory/app/setup_localized.h"

namespace vantory::app::preferences::commands {

using app::commands::reject_text;

namespace {

template <class T>
struct MemberType;
template <class T>
struct MemberType<T Preferences::*> {
  using type = T;
};

// The setters of the plain values: store as given (no range check beyond
// the type, no comparison with the old value), save, tell every window.
template <auto Member>
CommandResult set_field(Invocation& call) {
  using T = typename MemberType<decltype(Member)>::type;
  const auto manager = TRY(call.state<PreferencesManager>("manager"));
  T value = TRY(call.arg<T>("value"));
  if (auto saved = manager->set_preferences([&](Preferences& p) { p.*Member = std::move(value); }); !saved) {
    return Err{reject_text(saved.error())};
  }
  emit_preferences_update(call.app(), *manager);
  return nullptr;
}

}  // namespace

CommandResult get_preferences(Invocation& call) {
  const auto manager = TRY(call.state<PreferencesManager>("manager"));
  return json_of(manager->get_preferences());
}

CommandResult set_minimum_confidence(Invocation& call) { return set_field<&Preferences::minimum_confidence>(call); }

CommandResult set_unused_account_threshold_days(Invocation& call) {
  return set_field<&Preferences::unused_account_threshold_days>(call);
}

CommandResult set_rarely_used_account_max_different_days(Invocation& call) {
  return set_field<&Preferences::rarely_used_account_max_different_days>(call);
}

CommandResult set_advanced_mode(Invocation& call) { return set_field<&Preferences::advanced_mode>(call); }

// Lock order: the catalogue's write lock (switch), then the preferences'
// write lock (change and save), then the catalogue's read lock (the store
// for the titles) and the titles' write lock. Each is released before the
// shell is asked to retitle windows and set the menu.
CommandResult set_locale(Invocation& call) {
  const auto preferences = TRY(call.state<PreferencesManager>("preferencesManager"));
  const auto localization = TRY(call.state<localize::LocalizationManager>("localizationManager"));
  std::string value = TRY(call.arg<std::string>("value"));

  localization->load_messages(localize::LocalizationStore::create(value));
  if (auto saved = preferences->set_preferences([&](Preferences& p) { p.locale = std::move(value); }); !saved) {
    return Err{reject_text(saved.error())};
  }
  if (auto localized = setup_localized(call.app(), localization->current()); !localized) {
    return Err{reject_text(localized.error())};
  }
  emit_preferences_update(call.app(), *preferences);
  return nullptr;
}

}  // namespace vantory::app::preferences::commands
