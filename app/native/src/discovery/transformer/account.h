// An account as the results page shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "discovery/transformer/account_value.h"
#include "discovery/transformer/context.h"
#include "discovery/transformer/service.h"
#include "discovery/transformer/usage_status.h"
#include "vantory/core/account.h"
#include "vantory/util/json/write_text.h"

namespace vantory::app::discovery::transformer {

// JSON {"identifier", "emails", "usernames", "service", "last_used",
// "usage_status", "highest_confidence"}. Borrows the texts of the core's
// account.
struct Account {
  ConfidentAccountValue<std::string_view> identifier;
  std::vector<ConfidentAccountValue<std::string_view>> emails;
  std::vector<ConfidentAccountValue<std::string_view>> usernames;
  AccountValue<Service> service;
  std::optional<ConfidentAccountValue<std::int64_t>> last_used;  // Unix time in milliseconds
  std::optional<AccountUsageStatus> usage_status;
  core::Confidence highest_confidence = 0;
};

// The identifier is the surest e-mail address (the last of equally sure
// ones), else the surest user name; an account with neither is a broken
// invariant.
Account from_core(const Context& context, const core::Account& account);

util::json::WrittenText to_json_text(util::json::TextBuffer& out, const Account& account);

}  // namespace vantory::app::discovery::transformer
