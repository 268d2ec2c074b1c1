// Which mailboxes of an account are read: every mailbox the server lists,
// less those that cannot be opened and those whose kind is skipped.
#pragma once

#include <cstdint>
#include <vector>

namespace vantory::email_inbox {

enum class MailboxKind : std::uint8_t { trash, junk, sent, drafts };

// The kinds whose mailboxes are skipped; their order does not matter.
using MailboxSelection = std::vector<MailboxKind>;

}  // namespace vantory::email_inbox
