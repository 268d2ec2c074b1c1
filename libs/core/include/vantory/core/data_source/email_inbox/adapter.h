// The e-mail source kind: the messages of an IMAP account's mailboxes.
// Every operation opens connections of its own to the server and blocks the
// calling thread while it talks to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vantory/core/data_source/email_inbox/config.h"
#include "vantory/core/data_source/email_inbox/error.h"
#include "vantory/core/data_source/email_inbox/filter_field.h"
#include "vantory/core/data_source/email_inbox/meta.h"
#include "vantory/email_inbox/email_slice.h"
#include "vantory/filter/value/value.h"
#include "vantory/util/result.h"

namespace vantory::core {
class ElementProvider;
}

namespace vantory::core::data_source::email_inbox {

// The kind's adapter (see data_source/source_adapter.h).
struct Adapter {
  static constexpr std::string_view name = "email_inbox";
  using Config = email_inbox::Config;
  using Meta = email_inbox::Meta;
  // What a rule tests: a fetched message.
  using Item = ::vantory::email_inbox::EmailSlice;
  using FilterField = email_inbox::FilterField;
  using BootstrapError = email_inbox::BootstrapError;
  using EstimateTaskSizeError = email_inbox::EstimateTaskSizeError;
  using CollectError = email_inbox::CollectError;
  using CollectElementError = email_inbox::CollectElementError;

  // The account can be logged in to: login, then logout.
  static Result<void, BootstrapError> bootstrap(const Config& config);
  // The number of messages of the selected mailboxes, from their read-only
  // EXAMINE answers.
  static Result<std::uint64_t, EstimateTaskSizeError> estimate_task_size(const Config& config);
  // Lists the selected mailboxes, reads them with two fetch workers and
  // hands every message to the provider; each slice, ignored message and
  // element error is one element. Never changes a flag of the account.
  static Result<void, CollectError> collect(Config config, ElementProvider provider);
  // `from` and `to` give the bare addresses (never display names); `to` is
  // absent for a message without a To header.
  static std::optional<filter::value::Value> get_value(FilterField field, const Item& message);
};

}  // namespace vantory::core::data_source::email_inbox
