/*
 * Builds the page's account from a core account and writes it as JSON. Each e-mail address and
 * user name is converted with its origins, and one of them becomes the identifier. The service and
 * the last use are converted next, and the account's highest confidence is taken over all of
 * these. to_json_text writes the fields under fixed keys in a fixed order.
 */
#include "discovery/transformer/account.h"

#include <algorithm>
#include <utility>

#include "vantory/app/error.h"

namespace vantory::app::discovery::transformer {

namespace {

using Values = std::vector<ConfidentAccountValue<std::string_view>>;

// Returns null on an empty list. Because of ">=", a later value wins a tie: for confidences 3, 5,
// 5 the third value is returned.
const ConfidentAccountValue<std::string_view>* surest(const Values& values) {
  const ConfidentAccountValue<std::string_view>* best = nullptr;
  for (const auto& v : values) {
    if (best == nullptr || v.confidence >= best->confidence) best = &v;
  }
  return best;
}

Values convert(const Context& context,
               const std::vector<core::ConfidentValue<core::AccountValue<std::string>>>& values) {
  Values out;
  out.reserve(values.size());
  for (const auto& v : values) out.push_back(from_core(context, v));
  return out;
}

}  // namespace

Account from_core(const Context& context, const core::Account& account) {
  std::optional<AccountUsageStatus> usage_status = AccountUsageStatus::from_core(context, account);
  Values emails = convert(context, account.emails);
  Values usernames = convert(context, account.usernames);

  const ConfidentAccountValue<std::string_view>* identifier = surest(emails);
  if (identifier == nullptr) identifier = surest(usernames);
  if (identifier == nullptr) throw BrokenInvariant("Valid account must have at least one identifier");
  // identifier points into emails or usernames, and both vectors are moved into the Account below.
  // The value is copied first so that it does not depend on them.
  ConfidentAccountValue<std::string_view> identifier_copy = *identifier;

  AccountValue<Service> service{Origins::of(context, account.service.slices),
                                from_core(context, account.service.value)};

  std::optional<ConfidentAccountValue<std::int64_t>> last_used;
  if (account.usage) {
    const auto millis = account.usage->last_use.instant.unix_millis();
    // unix_millis gives no value for an instant outside the range of Unix milliseconds. Such an
    // account throws instead of being written with a wrong time.
    if (!millis) throw BrokenInvariant("Expected a last use within the range of Unix milliseconds");
    last_used = ConfidentAccountValue<std::int64_t>{account.usage->last_use.confidence,
                                                    Origins::of(context, account.usage->last_use.slices), *millis};
  }

  // The service carries no confidence and is left out. For example, e-mail addresses at 2 and 3, a
  // user name at 4 and a last use at 1 give a highest confidence of 4.
  core::Confidence highest = 0;
  for (const auto& v : emails) highest = std::max(highest, v.confidence);
  for (const auto& v : usernames) highest = std::max(highest, v.confidence);
  if (last_used) highest = std::max(highest, last_used->confidence);
  if (usage_status) highest = std::max(highest, usage_status->highest_confidence);

  return Account{std::move(identifier_copy),
                 std::move(emails),
                 std::move(usernames),
                 std::move(service),
                 std::move(last_used),
                 std::move(usage_status),
                 highest};
}

// TRY returns the first write error at once, and the remaining members are not written.
util::json::WrittenText to_json_text(util::json::TextBuffer& out, const Account& account) {
  util::json::ObjectText object(out);
  TRY(object.member("identifier", account.identifier));
  TRY(object.member("emails", account.emails));
  TRY(object.member("usernames", account.usernames));
  TRY(object.member("service", account.service));
  TRY(object.member("last_used", account.last_used));
  TRY(object.member("usage_status", account.usage_status));
  TRY(object.member("highest_confidence", account.highest_confidence));
  object.close();
  return ok;
}

}  // namespace vantory::app::discovery::transformer
