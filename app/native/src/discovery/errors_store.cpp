#include "vantory/app/discovery/errors_store.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>
#include <variant>

namespace vantory::app::discovery {

namespace json = util::json;

json::Written to_json(const DataSourceErrors& errors) {
  json::Value out = json::Value::object();
  out.add("data_source", TRY(core::write_data_source(errors.data_source)));
  out.add("collect_element_errors", TRY(json::write(errors.collect_element_errors)));
  out.add("collect_errors", TRY(json::write(errors.collect_errors)));
  return out;
}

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
  if (!errors.empty()) next = std::move(errors);
  std::unique_lock lock(lock_);
  errors_.swap(next);
  // The previous value is dropped after the lock is released.
}

util::Result<std::string, json::WriteError> DiscoveryErrorsStore::errors_json() const {
  std::shared_lock lock(lock_);
  if (!errors_) return std::string("null");
  json::Value list = json::Value::array();
  for (const DataSourceErrors& e : *errors_) list.push_back(TRY(to_json(e)));
  return list.dump();
}

void setup_vantory_errors(App& app) { app.manage(std::make_shared<DiscoveryErrorsStore>()); }

}  // namespace vantory::app::discovery
