#pragma once

#include "vantory/email_inbox/model/selection.h"
#include "vantory/imap/response.h"

namespace vantory::email_inbox {

// False for a \Noselect mailbox and for one of a skipped kind.
bool should_process_mailbox(const imap::Mailbox& mailbox, const MailboxSelection& selection);

}  // namespace vantory::email_inbox
