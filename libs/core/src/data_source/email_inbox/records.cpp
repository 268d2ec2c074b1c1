// The e-mail kind's records: the mailboxes a configuration skips, a
// message's filter values and the hash of a slice's origin.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hash_mix.h"
#include "vantory/core/data_source/email_inbox/adapter.h"

namespace vantory::core::data_source::email_inbox {

using filter::value::Value;

// The result lists what to skip, not what to read: drafts, sent and junk always, and trash only
// when include_trash is false.
MailboxSelection Config::mailbox_selection() const {
  MailboxSelection skipped{MailboxKind::drafts, MailboxKind::sent, MailboxKind::junk};
  if (!include_trash) skipped.push_back(MailboxKind::trash);
  return skipped;
}

namespace {

// Gives a filter list of the field's raw addresses, in the order extract_raw_addresses yields
// them.
Value address_list(const std::vector<::vantory::email_inbox::AddressInfo>& list) {
  Value::List out;
  for (const std::string_view address : ::vantory::email_inbox::extract_raw_addresses(list)) {
    out.emplace_back(address);
  }
  return Value(std::move(out));
}

}  // namespace

std::optional<Value> Adapter::get_value(FilterField field, const Item& message) {
  switch (field) {
    case FilterField::mailbox_name: return Value(message.mailbox);
    case FilterField::received_at: return Value(message.date);
    case FilterField::from: return address_list(message.from);
    // A message without a To header has no value for this field, whereas a present header always
    // gives a list.
    case FilterField::to:
      if (message.to) return address_list(*message.to);
      return std::nullopt;
  }
  // Reached only for a field value outside the listed enumerators.
  return std::nullopt;
}

}  // namespace vantory::core::data_source::email_inbox

// Mixes host, username, mailbox, subject and used_llm in that order; a missing subject mixes 0 in
// its place.
std::size_t std::hash<vantory::core::data_source::email_inbox::Meta>::operator()(
    const vantory::core::data_source::email_inbox::Meta& m) const noexcept {
  std::size_t seed = 0;
  vantory::core::hash_mix(seed, std::hash<std::string>{}(m.host));
  vantory::core::hash_mix(seed, std::hash<std::string>{}(m.username));
  vantory::core::hash_mix(seed, std::hash<std::string>{}(m.mailbox));
  vantory::core::hash_mix(seed, m.subject ? std::hash<std::string>{}(*m.subject) : 0);
  vantory::core::hash_mix(seed, m.used_llm);
  return seed;
}
