#include "discovery/transformer/account.h"

#include <algorithm>
#include <utility>

#include "vantory/app/error.h"

namespace vantory::app::discovery::transformer {

namespace {

namespace json = util::json;

using Values = std::vector<ConfidentAccountValue<std::string>>;

const ConfidentAccountValue<std::string>* surest(const Values& values) {
  const ConfidentAccountValue<std::string>* best = nullptr;
  for (const auto& v : values) {
    if (best == nullptr || v.confidence >= best->confidence) best = &v;
  }
  return best;
}

Values convert(const Context& context, std::vector<core::ConfidentValue<core::AccountValue<std::string>>> values) {
  Values out;
  out.reserve(values.size());
  for (auto& v : values) out.push_back(from_core(context, std::move(v)));
  return out;
}

json::Written text_list(const Values& values) {
  json::Value out = json::Value::array();
  for (const auto& v : values) out.push_back(TRY(to_json(v, [](const std::string& s) { return json::Value(s); })));
  return out;
}

}  // namespace

Account from_core(const Context& context, core::Account account) {
  std::optional<AccountUsageStatus> usage_status = AccountUsageStatus::from_core(context, account);
  Values emails = convert(context, std::move(account.emails));
  Values usernames = convert(context, std::move(account.usernames));

  const ConfidentAccountValue<std::string>* identifier = surest(emails);
  if (identifier == nullptr) identifier = surest(usernames);
  if (identifier == nullptr) throw BrokenInvariant("Valid account must have at least one identifier");
  ConfidentAccountValue<std::string> identifier_copy = *identifier;

  AccountValue<core::Service> core_service = from_core(context, std::move(account.service));
  AccountValue<Service> service{std::move(core_service.sources), from_core(context, core_service.value)};

  std::optional<ConfidentAccountValue<std::int64_t>> last_used;
  if (account.usage) {
    const auto millis = account.usage->last_use.instant.unix_millis();
    if (!millis) throw BrokenInvariant("Expected a last use within the range of Unix milliseconds");
    last_used = ConfidentAccountValue<std::int64_t>{account.usage->last_use.confidence,
                                                    Origins::of(context, account.usage->last_use.slices), *millis};
  }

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

json::Written to_json(const Account& account) {
  const auto text = [](const std::string& s) { return json::Value(s); };
  json::Value out = json::Value::object();
  out.add("identifier", TRY(to_json(account.identifier, text)));
  out.add("emails", TRY(text_list(account.emails)));
  out.add("usernames", TRY(text_list(account.usernames)));
  out.add("service", TRY(to_json(account.service, [](const Service& s) { return to_json(s); })));
  out.add("last_used", account.last_used
                           ? TRY(to_json(*account.last_used, [](std::int64_t ms) { return json::Value(ms); }))
                           : json::Value());
  out.add("usage_status", account.usage_status ? TRY(to_json(*account.usage_status)) : json::Value());
  out.add("highest_confidence", json::Value(account.highest_confidence));
  return out;
}

}  // namespace vantory::app::discovery::transformer
