/*
 * Holds the errors the last discovery left, per data source, behind a reader-writer lock.
 * set_errors swaps in a new list under the exclusive lock, and errors_json writes the current list
 * to JSON text under the shared one. setup_vantory_errors registers one shared store with the
 * application.
 */
#include "vantory/app/discovery/errors_store.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>
#include <variant>

namespace vantory::app::discovery {

namespace json = util::json;

json::WrittenText to_json_text(json::TextBuffer& out, const DataSourceErrors& errors) {
  json::ObjectText object(out);
  TRY(core::write_data_source(errors.data_source)).dump_to(object.key("data_source"));
  TRY(object.member("collect_element_errors", errors.collect_element_errors));
  TRY(object.member("collect_errors", errors.collect_errors));
  object.close();
  return ok;
}

// Only email-inbox sources change: their IMAP password is cleared in this copy, and every other
// kind is returned as given.
core::DataSource redact_data_source(core::DataSource source) {
  std::visit(
      []<class Config>(Config& config) {
        if constexpr (std::is_same_v<Config, core::data_source::email_inbox::Config>) {
          config.imap_config.password.clear();
        }
      },
      source);
  return source;
}

void DiscoveryErrorsStore::set_errors(std::vector<DataSourceErrors> errors) {
  std::optional<std::vector<DataSourceErrors>> next;
  // An empty list is stored as no value at all, so a clear and a run without errors leave the same
  // state.
  if (!errors.empty()) next = std::move(errors);
  std::unique_lock lock(lock_);
  errors_.swap(next);
  // The previous value is dropped after the lock is released.
}

util::Result<json::TextBuffer, json::WriteError> DiscoveryErrorsStore::errors_json() const {
  std::shared_lock lock(lock_);
  json::TextBuffer out;
  TRY(json::write_text(out, errors_));
  return out;
}

void setup_vantory_errors(App& app) { app.manage(std::make_shared<DiscoveryErrorsStore>()); }

}  // namespace vantory::app::discovery
