// An IMAP4rev1 client for the commands a read-only mailbox walk needs:
// greeting, CAPABILITY, LOGIN, LIST, EXAMINE/SELECT, UID SEARCH ALL,
// UID FETCH, LOGOUT. One command at a time; each waits for its tagged
// completion. Every argument is sent as a quoted string.
//
// After the stream fails or times out, the server says BYE, or a response
// does not parse, the session is closed: later commands fail with
// connection_lost at once and send nothing.
//
// Each command is bounded by the silence limit and by a total of its own
// (timeouts.h). The server's texts kept in errors never hold the password
// given to login, in any form it takes on the way (server_text.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantory/imap/error.h"
#include "vantory/imap/response.h"
#include "vantory/imap/response_reader.h"
#include "vantory/imap/stream.h"
#include "vantory/imap/timeouts.h"
#include "vantory/util/result.h"

namespace vantory::imap {

// What EXAMINE or SELECT reports of the opened mailbox.
struct SelectedMailbox {
  std::uint32_t exists = 0;  // 0 when the server sent no EXISTS
  friend bool operator==(const SelectedMailbox&, const SelectedMailbox&) = default;
};

class Client {
 public:
  explicit Client(std::unique_ptr<Stream> stream, Timeouts timeouts = {}, ReaderLimits limits = {});

  // Reads the first response; whatever it is, it is the greeting. A BYE
  // greeting closes the session. The end of the stream before it is
  // connection_lost. Waits no longer than the connect time-out.
  Result<void, Error> read_greeting();

  // CAPABILITY. A NO or BAD answer leaves the session open and the
  // capabilities unknown.
  Result<void, Error> capability();

  // The server's capabilities as last announced (greeting, CAPABILITY,
  // LOGIN completion); empty while none were.
  const std::vector<std::string>& capabilities() const noexcept { return capabilities_; }
  bool has_capability(std::string_view name) const noexcept;

  // Asks for the capabilities first when none were announced nor asked
  // for; an answer of NO or BAD to that is no reason not to log in, a
  // closed session is. Refuses to send LOGIN where the server announced
  // LOGINDISABLED (login_disabled), and refuses a user name or password
  // holding CR, LF or NUL (invalid_argument). From here on no server text
  // kept in an error holds the password.
  Result<void, Error> login(std::string_view username, std::string_view password);

  // LIST "" *: every mailbox, in the server's order.
  Result<std::vector<Mailbox>, Error> list_all();

  Result<SelectedMailbox, Error> examine(std::string_view mailbox);  // read-only
  Result<SelectedMailbox, Error> select(std::string_view mailbox);

  // UID SEARCH ALL: the UIDs in the server's order.
  Result<std::vector<std::uint32_t>, Error> uid_search_all();

  // UID FETCH <uid_set> <items>, e.g. "3,7,9" and "(FLAGS BODY.PEEK[HEADER])".
  // Each FETCH response reaches `each` as it is read, so only one message
  // is held at a time; responses without a UID are passed on as well. The
  // time `each` takes is not counted against the command's total.
  Result<void, Error> uid_fetch(std::string_view uid_set, std::string_view items,
                                const std::function<void(FetchedMessage&&)>& each);

  // LOGOUT, awaiting its tagged OK; the session is closed afterwards. The
  // server's BYE followed by the end of the connection is success as well,
  // and so is a session that is already closed (nothing is sent then).
  Result<void, Error> logout();

  bool is_closed() const noexcept { return closed_; }

 private:
  using Handler = std::function<void(Response&&)>;

  // Sends one command and reads up to its completion, within `total`;
  // untagged responses other than BYE and capabilities go to `on_untagged`.
  Result<void, Error> run(std::string_view command, std::chrono::milliseconds total, const Handler& on_untagged,
                          bool expect_bye = false);
  // The next response, waiting no later than `deadline` and no longer than
  // the silence limit at a time.
  Result<Response, Error> read_response(Deadline deadline);
  // The text of a NO or BAD as an error keeps it.
  std::string kept_text(const StatusText& status) const;
  Result<SelectedMailbox, Error> open_mailbox(std::string_view verb, std::string_view mailbox);
  void note_capabilities(const std::optional<ResponseCode>& code);
  Err<Error> close_with(Error error);

  std::unique_ptr<Stream> stream_;
  Timeouts timeouts_;
  ResponseReader reader_;
  std::vector<std::string> capabilities_;
  bool capabilities_asked_ = false;
  std::vector<std::string> secret_forms_;  // of the password, once login was asked
  std::uint64_t next_tag_ = 1;
  bool bye_seen_ = false;
  bool closed_ = false;
};

}  // namespace vantory::imap
