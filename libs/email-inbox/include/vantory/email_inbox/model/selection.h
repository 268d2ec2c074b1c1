// Which mailboxes of an account are read: every mailbox the server lists,
// less those that cannot be opened and those whose kind is skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "vantory/imap/response.h"

namespace vantory::email_inbox {

enum class MailboxKind : std::uint8_t { trash, junk, sent, drafts };

// The kinds whose mailboxes are skipped; their order does not matter.
using MailboxSelection = std::vector<MailboxKind>;

// Whether `mailbox` is of `kind`: by its special-use attribute, and for
// trash and junk also by a whole name such as "Trash", " deleted items " or
// "SPAM" (white space around it and letter case aside). A name below
// another folder ("Projects.Trash") is known only by its attribute.
bool excludes(MailboxKind kind, const imap::Mailbox& mailbox);

}  // namespace vantory::email_inbox
