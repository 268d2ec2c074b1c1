// The selection rules applied to a listed mailbox.
#pragma once

#include "vantory/email_inbox/mailbox_selection.h"
#include "vantory/imap/response.h"

namespace vantory::email_inbox::imap {

// Whether `mailbox` is of `kind`: by its special-use attribute, and for
// trash and junk also by a whole name such as "Trash", " deleted items " or
// "SPAM" (white space around it and letter case aside). A name below
// another folder ("Projects.Trash") is known only by its attribute.
bool excludes(MailboxKind kind, const ::vantory::imap::Mailbox& mailbox);

// False for a \Noselect mailbox and for one of a skipped kind.
bool should_process_mailbox(const ::vantory::imap::Mailbox& mailbox, const MailboxSelection& selection);

}  // namespace vantory::email_inbox::imap
