#pragma once

#include <cstdint>
#include <variant>

#include "vantory/email_inbox/imap/error.h"
#include "vantory/email_inbox/imap/fetch/error.h"
#include "vantory/email_inbox/llm/error.h"
#include "vantory/llm/availability.h"
#include "vantory/util/json/tagged.h"

namespace vantory::core::data_source::email_inbox {

namespace ei = ::vantory::email_inbox;

using ImapConnect = util::json::Tagged<"imap_connect", ei::imap::ConnectError>;
using ImapLogout = util::json::Tagged<"imap_logout", ei::imap::LogoutError>;
using Count = util::json::Tagged<"count", ei::imap::ImapProtocolError>;
using Fetch = util::json::Tagged<"fetch", ei::imap::ImapProtocolError>;

using BootstrapError = std::variant<ImapConnect, ImapLogout>;
using EstimateTaskSizeError = std::variant<ImapConnect, ImapLogout, Count>;
using CollectError = std::variant<ImapConnect, ImapLogout, Fetch>;

using ProcessMessage = util::json::Tagged<"process_message", ei::imap::fetch::ProcessMessageError>;
using Llm = util::json::Tagged<"llm", ei::llm::LLMClassificationError>;
using LlmNotAvailable = util::json::Tagged<"llm_not_available", llm::Availability>;
using NoBody = util::json::Tagged<"no_body", std::uint32_t>;  // the message's UID
using CollectElementError = std::variant<ProcessMessage, Llm, LlmNotAvailable, NoBody>;

}  // namespace vantory::core::data_source::email_inbox
