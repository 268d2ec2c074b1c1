// The errors of the last successful discovery, grouped per data source, for
// the discovery-errors window. What is stored never holds a password: every
// source in it went through redact_data_source first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vantory/app/app.h"
#include "vantory/core/data_source.h"
#include "vantory/core/error.h"
#include "vantory/runtime/rw_lock.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/json/write_text.h"

namespace vantory::app::discovery {

// The errors of one data source. JSON {"data_source", "collect_element_errors",
// "collect_errors"}, the errors in the run's order.
struct DataSourceErrors {
  core::DataSource data_source;  // its IMAP password emptied
  std::vector<core::VantoryCollectElementError> collect_element_errors;
  std::vector<core::VantoryCollectError> collect_errors;
};

util::json::WrittenText to_json_text(util::json::TextBuffer& out, const DataSourceErrors& errors);

// The source as the errors records (and the result's conversion) keep it:
// an e-mail source with its IMAP password replaced by "", any other source
// unchanged.
core::DataSource redact_data_source(core::DataSource source);

class DiscoveryErrorsStore {
 public:
  // Replaces what is stored; an empty list is stored as none.
  void set_errors(std::vector<DataSourceErrors> errors);

  // The stored errors as compact JSON text: "null" for none, else the array
  // of the records in stored order. Written under the read lock, straight
  // from the records (a run may leave an error for every element it read).
  util::Result<util::json::TextBuffer, util::json::WriteError> errors_json() const;

 private:
  mutable runtime::RwLock lock_;
  std::optional<std::vector<DataSourceErrors>> errors_;
};

// Registers an empty store as shared state.
void setup_vantory_errors(App& app);

}  // namespace vantory::app::discovery
