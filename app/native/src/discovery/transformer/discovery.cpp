#include "discovery/transformer/discovery.h"

#include <utility>

namespace vantory::app::discovery::transformer {

Discovery from_core(const Context& context, std::vector<core::Account> accounts,
                    std::vector<core::UnmatchedAccountSlice> unmatched) {
  Discovery out;
  out.accounts.reserve(accounts.size());
  for (core::Account& account : accounts) out.accounts.push_back(from_core(context, std::move(account)));
  out.unmatched_slices = from_core(context, std::move(unmatched));
  return out;
}

util::json::Written to_json(const Discovery& discovery) {
  util::json::Value accounts = util::json::Value::array();
  for (const Account& a : discovery.accounts) accounts.push_back(TRY(to_json(a)));
  util::json::Value unmatched = util::json::Value::array();
  for (const UnmatchedAccountSlice& s : discovery.unmatched_slices) unmatched.push_back(TRY(to_json(s)));
  util::json::Value out = util::json::Value::object();
  out.add("accounts", std::move(accounts));
  out.add("unmatched_slices", std::move(unmatched));
  return out;
}

}  // namespace vantory::app::discovery::transformer
