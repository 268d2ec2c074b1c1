#pragma once

#include <cstdint>
#include <variant>

#include "vantory/email_inbox/imap/error.h"
#include "vantory/email_inbox/imap/fetch/error.h"
#include "vantory/email_inbox/llm/error.h"
#include "vantory/llm/availability.h"

namespace vantory::core::data_source::email_inbox {

namespace ei = ::vantory::email_inbox;

struct ImapConnect {
  static constexpr std::string_view tag = "imap_connect";
  ei::imap::ConnectError details;
};
struct ImapLogout {
  static constexpr std::string_view tag = "imap_logout";
  ei::imap::LogoutError details;
};
struct Count {
  static constexpr std::string_view tag = "count";
  ei::imap::ImapProtocolError details;
};
struct Fetch {
  static constexpr std::string_view tag = "fetch";
  ei::imap::ImapProtocolError details;
};

using BootstrapError = std::variant<ImapConnect, ImapLogout>;
using EstimateTaskSizeError = std::variant<ImapConnect, ImapLogout, Count>;
using CollectError = std::variant<ImapConnect, ImapLogout, Fetch>;

struct ProcessMessage {
  static constexpr std::string_view tag = "process_message";
  ei::imap::fetch::ProcessMessageError details;
};
struct Llm {
  static constexpr std::string_view tag = "llm";
  ei::llm::LLMClassificationError details;
};
struct LlmNotAvailable {
  static constexpr std::string_view tag = "llm_not_available";
  llm::Availability details;
};
struct NoBody {
  static constexpr std::string_view tag = "no_body";
  std::uint32_t details;  // the message's UID
};
using CollectElementError = std::variant<ProcessMessage, Llm, LlmNotAvailable, NoBody>;

}  // namespace vantory::core::data_source::email_inbox
