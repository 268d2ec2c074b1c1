// The per-source wrappers of the errors of bootstrap, size estimate,
// collection and single elements: the variant is always the kind of the
// source whose operation failed.
#pragma once

#include <variant>

#include "vantory/core/data_source/browser_history/error.h"
#include "vantory/core/data_source/email_inbox/error.h"
#include "vantory/core/data_source/password_manager/error.h"

namespace vantory::core {

// The e-mail kind's wrapper: `details` holds that kind's own error unchanged, and the static tag
// names the wrapper, the same for every T.
template <class T>
struct FromEmailInbox {
  static constexpr std::string_view tag = "data_source_email_inbox";
  T details;
};
template <class T>
struct FromPasswordManager {
  static constexpr std::string_view tag = "data_source_password_manager";
  T details;
};
// Each tag is "data_source_" followed by the kind's name, one per wrapper.
template <class T>
struct FromBrowserHistory {
  static constexpr std::string_view tag = "data_source_browser_history";
  T details;
};

// Alternatives stand in the order e-mail, password manager, browser history; coming from three
// templates, they stay distinct types even if two kinds give the same error type, so the variant
// can tell them apart by type as well as by index.
template <class E, class P, class B>
using PerSourceError = std::variant<FromEmailInbox<E>, FromPasswordManager<P>, FromBrowserHistory<B>>;

namespace ds = data_source;

using DataSourceBootstrapError =
    PerSourceError<ds::email_inbox::BootstrapError, ds::password_manager::BootstrapError,
                   ds::browser_history::BootstrapError>;
using DataSourceEstimateTaskSizeError =
    PerSourceError<ds::email_inbox::EstimateTaskSizeError, ds::password_manager::EstimateTaskSizeError,
                   ds::browser_history::EstimateTaskSizeError>;
using DataSourceCollectError =
    PerSourceError<ds::email_inbox::CollectError, ds::password_manager::CollectError,
                   ds::browser_history::CollectError>;
using DataSourceCollectElementError =
    PerSourceError<ds::email_inbox::CollectElementError, ds::password_manager::CollectElementError,
                   ds::browser_history::CollectElementError>;

}  // namespace vantory::core
