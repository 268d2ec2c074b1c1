#include "vantory/email_inbox/imap/connection.h"

#include <algorithm>

#include "imap/util.h"
#include "vantory/imap/client.h"
#include "vantory/imap/connect.h"
#include "vantory/imap/quote.h"
#include "vantory/util/text.h"

namespace vantory::email_inbox::imap {

namespace {

// The IMAP client library, whose name this namespace shares.
namespace imap_client = ::vantory::imap;

// Command texts reach error JSON; a mailbox name that is not UTF-8 is
// shown with its stray bytes replaced.
std::string valid_utf8(std::string_view text) {
  if (util::is_valid_utf8(text)) return std::string(text);
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) util::append_utf8(out, util::decode_utf8(text, pos));
  return out;
}

ImapProtocolError command_failed(std::string command, const imap_client::Error& error) {
  return Command{CommandFailure{std::move(command), error.display()}};
}

// A step of logging in that closed the session: the end of the stream is
// `closed`, anything else names the command.
ConnectError login_step_failed(std::string command, const imap_client::Error& error) {
  if (error.kind == imap_client::ErrorKind::connection_lost) return ImapProtocol{Closed{}};
  return ImapProtocol{command_failed(std::move(command), error)};
}

ConnectError connect_failed(imap_client::ConnectFailure failure) {
  return std::visit(
      [](auto&& f) -> ConnectError {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, imap_client::ResolveFailure>) {
          return AddressNotResolved{UnresolvedAddress{std::move(f.address), std::move(f.reason)}};
        } else if constexpr (std::is_same_v<F, imap_client::TcpFailure>) {
          return StreamNotOpened{std::move(f.error.text)};
        } else {
          return Tls{std::move(f.text)};
        }
      },
      std::move(failure));
}

MessageFlags kept_flags(const std::optional<std::vector<std::string>>& flags) {
  MessageFlags kept;
  if (!flags) return kept;
  for (const std::string& f : *flags) {
    if (util::iequals_ascii(f, "\\Draft")) kept.insert(MessageFlag::draft);
    else if (util::iequals_ascii(f, "\\Deleted")) kept.insert(MessageFlag::deleted);
    else if (util::iequals_ascii(f, "\\Answered")) kept.insert(MessageFlag::answered);
  }
  return kept;
}

std::string uid_set(std::span<const std::uint32_t> uids) {
  std::string set;
  for (const std::uint32_t uid : uids) {
    if (!set.empty()) set += ',';
    set += std::to_string(uid);
  }
  return set;
}

}  // namespace

std::string_view fetch_items_text(FetchItems items) noexcept {
  switch (items) {
    case FetchItems::header: return "(FLAGS BODY.PEEK[HEADER])";
    case FetchItems::message: return "(FLAGS BODY.PEEK[])";
    case FetchItems::rfc822: return "RFC822";
  }
  return "";
}

std::string uid_fetch_command(std::span<const std::uint32_t> uids, FetchItems items) {
  return "UID FETCH " + uid_set(uids) + " " + std::string(fetch_items_text(items));
}

std::string examine_command(std::string_view mailbox) { return "EXAMINE " + valid_utf8(mailbox); }

ImapConnection::ImapConnection(ImapConfig config, std::unique_ptr<imap_client::Client> client)
    : config_(std::move(config)), client_(std::move(client)) {}
ImapConnection::ImapConnection(ImapConnection&&) noexcept = default;
ImapConnection& ImapConnection::operator=(ImapConnection&&) noexcept = default;
ImapConnection::~ImapConnection() = default;

Result<ImapConnection, ConnectError> ImapConnection::connect_and_login(ImapConfig config,
                                                                       const ConnectOptions& options) {
  const imap_client::Endpoint endpoint{
      config.host, config.port,
      config.tls_mode == TlsMode::tls_implicit ? imap_client::Security::tls : imap_client::Security::plain};
  auto stream = imap_client::open_stream(endpoint, options.timeouts, options.stop);
  if (!stream) return Err{connect_failed(std::move(stream).error())};
  auto client = std::make_unique<imap_client::Client>(std::move(*stream), options.timeouts);

  if (auto greeted = client->read_greeting(); !greeted) {
    const imap_client::Error& e = greeted.error();
    switch (e.kind) {
      case imap_client::ErrorKind::connection_lost: return Err{ConnectError{ImapProtocol{Closed{}}}};
      case imap_client::ErrorKind::io: return Err{MissingGreeting{e.detail}};
      default: return Err{MissingGreeting{e.display()}};
    }
  }

  // Only to learn whether LOGIN is allowed: a NO or BAD to it is no reason
  // not to log in, and is no answer about the credentials.
  if (client->capabilities().empty()) {
    if (auto asked = client->capability(); !asked && client->is_closed()) {
      return Err{login_step_failed("CAPABILITY", asked.error())};
    }
  }

  if (auto logged_in = client->login(config.username, config.password); !logged_in) {
    const imap_client::Error& e = logged_in.error();
    // Only a NO to LOGIN itself says the credentials are wrong.
    if (e.kind == imap_client::ErrorKind::no) return Err{ConnectError{InvalidCredentials{}}};
    return Err{login_step_failed("LOGIN", e)};
  }
  return ImapConnection(std::move(config), std::move(client));
}

bool ImapConnection::is_closed() const noexcept { return !client_ || client_->is_closed(); }

Result<void, LogoutError> ImapConnection::logout() && {
  auto client = std::move(client_);
  if (!client) return ok;
  auto done = client->logout();
  if (!done) return Err{LogoutError{ImapProtocol{command_failed("LOGOUT", done.error())}}};
  return ok;
}

Result<std::vector<std::string>, ImapProtocolError> ImapConnection::get_mailbox_names(
    const MailboxSelection& selection) {
  auto listed = client_->list_all();
  if (!listed) return Err{command_failed("LIST", listed.error())};
  std::vector<std::string> names;
  for (imap_client::Mailbox& mailbox : *listed) {
    if (should_process_mailbox(mailbox, selection)) names.push_back(std::move(mailbox.name));
  }
  return names;
}

Result<std::uint64_t, ImapProtocolError> ImapConnection::count_all_messages(const MailboxSelection& selection) {
  std::uint64_t total = 0;
  for (const std::string& name : TRY(get_mailbox_names(selection))) {
    // A name that cannot be sent (a line break in a listed literal) is
    // never read: the collection reports it as that mailbox's failure.
    if (!imap_client::quote_string(name)) continue;
    total += TRY(examine(name));
  }
  return total;
}

Result<std::uint32_t, ImapProtocolError> ImapConnection::examine(std::string_view mailbox) {
  auto opened = client_->examine(mailbox);
  if (!opened) return Err{command_failed(examine_command(mailbox), opened.error())};
  return opened->exists;
}

Result<std::vector<std::uint32_t>, ImapProtocolError> ImapConnection::uid_search_all() {
  auto found = client_->uid_search_all();
  if (!found) return Err{command_failed("UID SEARCH ALL", found.error())};
  std::vector<std::uint32_t> uids = std::move(*found);
  std::sort(uids.begin(), uids.end());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  return uids;
}

Result<void, ImapProtocolError> ImapConnection::uid_fetch(std::span<const std::uint32_t> uids, FetchItems items,
                                                          const std::function<void(FetchedMessage&&)>& each) {
  const std::string set = uid_set(uids);
  // A server may send FETCH data unasked, of any message and as often as
  // it likes. Passed on, in the order received: the first answer for each
  // UID asked for, and when that one lacks the message's bytes (a change
  // of flags may come first) the first that has them; answers without a
  // UID, no more of them than UIDs were asked for.
  std::vector<std::uint32_t> waiting(uids.begin(), uids.end());
  std::sort(waiting.begin(), waiting.end());
  enum class Answer : std::uint8_t { none, without_bytes, with_bytes };
  std::vector<Answer> answers(waiting.size(), Answer::none);
  std::size_t without_uid = 0;
  auto done = client_->uid_fetch(set, fetch_items_text(items), [&](imap_client::FetchedMessage&& m) {
    FetchedMessage out{m.uid, kept_flags(m.flags), std::move(m.message)};
    if (!out.bytes) out.bytes = std::move(m.header);
    if (!out.uid) {
      if (++without_uid <= waiting.size()) each(std::move(out));
      return;
    }
    const auto at = std::lower_bound(waiting.begin(), waiting.end(), *out.uid);
    if (at == waiting.end() || *at != *out.uid) return;
    Answer& answer = answers[static_cast<std::size_t>(at - waiting.begin())];
    if (answer == Answer::with_bytes || (answer == Answer::without_bytes && !out.bytes)) return;
    answer = out.bytes ? Answer::with_bytes : Answer::without_bytes;
    each(std::move(out));
  });
  if (!done) return Err{command_failed(uid_fetch_command(uids, items), done.error())};
  return ok;
}

}  // namespace vantory::email_inbox::imap
