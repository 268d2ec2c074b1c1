// One logged-in IMAP session of an e-mail source. Every user of the server
// (the source check, the size estimate, the mailbox listing, each fetch
// worker) opens its own and ends it with logout; a connection is used by
// one thread at a time and never after logout. Dropping it closes the
// socket without LOGOUT.
//
// Failures keep the failed command's text ("LIST", "EXAMINE Sent Items",
// "UID FETCH 1,2 RFC822"), never a user name or password: a failed login
// is recorded as "LOGIN" alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "vantory/email_inbox/email_slice.h"
#include "vantory/email_inbox/imap/error.h"
#include "vantory/email_inbox/imap_config.h"
#include "vantory/email_inbox/mailbox_selection.h"
#include "vantory/imap/timeouts.h"
#include "vantory/util/result.h"

namespace vantory::imap {
class Client;
}

namespace vantory::email_inbox::imap {

struct ConnectOptions {
  ::vantory::imap::Timeouts timeouts;  // the program's values unless a test shortens them
  std::stop_token stop;                // a stop request ends every wait of the connection at once
};

// What UID FETCH asks for of each message.
enum class FetchItems : std::uint8_t {
  header,   // "(FLAGS BODY.PEEK[HEADER])": flags and the header section
  message,  // "(FLAGS BODY.PEEK[])": flags and the whole message
  rfc822,   // "RFC822": the whole message, no flags
};

std::string_view fetch_items_text(FetchItems items) noexcept;

// One FETCH response of UID FETCH.
struct FetchedMessage {
  std::optional<std::uint32_t> uid;  // none when the server left it out
  MessageFlags flags;                // \Draft, \Deleted, \Answered of its FLAGS; empty without FLAGS
  // The whole message when the response holds it, else its header
  // section; none when it holds neither.
  std::optional<std::string> bytes;
};

class ImapConnection {
 public:
  // Resolves, connects (plain or TLS from the first byte), reads the
  // greeting (asking for the capabilities when it names none) and logs in.
  // Only a NO to LOGIN is `invalid_credentials`.
  static Result<ImapConnection, ConnectError> connect_and_login(ImapConfig config, const ConnectOptions& options = {});

  ImapConnection(ImapConnection&&) noexcept;
  ImapConnection& operator=(ImapConnection&&) noexcept;
  ~ImapConnection();

  // LOGOUT and its tagged OK, or the server's BYE and the end of the
  // connection. The connection is closed afterwards whatever the outcome.
  // A connection the server already closed (BYE, a lost or broken stream)
  // sends nothing and succeeds.
  Result<void, LogoutError> logout() &&;

  // LIST "" *, keeping in the server's order the names of the mailboxes
  // `should_process_mailbox` accepts, as listed.
  Result<std::vector<std::string>, ImapProtocolError> get_mailbox_names(const MailboxSelection& selection);

  // The messages of the mailboxes `get_mailbox_names` keeps, by EXAMINE
  // of each in turn; the first failure ends the count. A mailbox whose
  // name cannot be sent is not counted. The last mailbox stays selected.
  Result<std::uint64_t, ImapProtocolError> count_all_messages(const MailboxSelection& selection);

  // EXAMINE (read-only) of a mailbox as listed; its message count.
  Result<std::uint32_t, ImapProtocolError> examine(std::string_view mailbox);

  // UID SEARCH ALL in the selected mailbox: ascending, without duplicates.
  Result<std::vector<std::uint32_t>, ImapProtocolError> uid_search_all();

  // UID FETCH of `uids` (sent as single UIDs joined by ","). FETCH
  // responses reach `each` as they arrive, in the server's order, and only
  // what the UIDs asked for can bring: for each of them the first response,
  // and when that one lacks the message's bytes the first that has them;
  // responses without a UID up to as many as `uids` holds. Data of other
  // messages is passed over. The command text of a failure is
  // `uid_fetch_command`.
  Result<void, ImapProtocolError> uid_fetch(std::span<const std::uint32_t> uids, FetchItems items,
                                            const std::function<void(FetchedMessage&&)>& each);

  const ImapConfig& config() const noexcept { return config_; }

  // The session ended (the stream failed or timed out, the server said
  // BYE, an answer did not parse): every later command fails at once.
  bool is_closed() const noexcept;

 private:
  ImapConnection(ImapConfig config, std::unique_ptr<::vantory::imap::Client> client);

  ImapConfig config_;
  std::unique_ptr<::vantory::imap::Client> client_;
};

// "UID FETCH 3,7,9 (FLAGS BODY.PEEK[HEADER])".
std::string uid_fetch_command(std::span<const std::uint32_t> uids, FetchItems items);

// "EXAMINE Sent Items": the mailbox as listed, unquoted.
std::string examine_command(std::string_view mailbox);

}  // namespace vantory::email_inbox::imap
