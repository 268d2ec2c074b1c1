#pragma once

#include <vector>

#include "vantory/email_inbox/imap_config.h"
#include "vantory/email_inbox/mailbox_selection.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::email_inbox {

// The mailbox kinds to skip when mailboxes are listed.
using ::vantory::email_inbox::MailboxKind;
using ::vantory::email_inbox::MailboxSelection;

struct Config {
  ::vantory::email_inbox::ImapConfig imap_config;
  bool include_trash = false;
  bool use_llm = false;

  static constexpr std::string_view json_name = "Config";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("imap_config", &Config::imap_config),
                      json::field("include_trash", &Config::include_trash), json::field("use_llm", &Config::use_llm)};
  }
  friend bool operator==(const Config&, const Config&) = default;

  // Drafts, Sent and Junk always; Trash too unless the trash is read.
  MailboxSelection mailbox_selection() const;
};

}  // namespace vantory::core::data_source::email_inbox
