/*
 * Drives one IMAP session over a Stream, one command at a time. run tags each command "a" plus a
 * counter, writes it as one line and reads until the matching tagged completion; read_response
 * fills the ResponseReader from the stream, bounding each read by the silence limit and the
 * command's total. run handles BYE, capability updates and continuation requests itself, and hands
 * other untagged responses to a handler through which each public command gathers its result.
 * Stream, parse and protocol failures close the session via close_with; login records forms of the
 * password for kept_text to keep out of errors.
 */
#include "vantory/imap/client.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include "server_text.h"
#include "vantory/imap/quote.h"
#include "vantory/util/io_error.h"
#include "vantory/util/text.h"

namespace vantory::imap {

namespace {

std::chrono::steady_clock::time_point after(std::chrono::milliseconds wait) {
  return std::chrono::steady_clock::now() + wait;
}

// Splits on single spaces and drops empty words: "A  B" gives {"A", "B"}, and a trailing space
// adds nothing.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    if (space != 0) words.emplace_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return words;
}

// Only digits, commas, colons and stars pass, so nothing else reaches the command line: "3,7:9,*"
// passes, "" does not.
bool is_uid_set(std::string_view set) {
  if (set.empty()) return false;
  for (const char c : set) {
    if (!((c >= '0' && c <= '9') || c == ',' || c == ':' || c == '*')) return false;
  }
  return true;
}

}  // namespace

Client::Client(std::unique_ptr<Stream> stream, Timeouts timeouts, ReaderLimits limits)
    : stream_(std::move(stream)), timeouts_(timeouts), reader_(limits) {}

bool Client::has_capability(std::string_view name) const noexcept {
  for (const std::string& c : capabilities_) {
    if (util::iequals_ascii(c, name)) return true;
  }
  return false;
}

void Client::note_capabilities(const std::optional<ResponseCode>& code) {
  // A CAPABILITY code replaces the whole list rather than adding to it.
  if (code && code->name == "CAPABILITY") capabilities_ = split_words(code->arguments);
}

Err<Error> Client::close_with(Error error) {
  closed_ = true;
  return Err{std::move(error)};
}

std::string Client::kept_text(const StatusText& s) const { return detail::kept_server_text(s, secret_forms_); }

Result<Response, Error> Client::read_response(Deadline deadline) {
  std::array<char, 65536> chunk;
  for (;;) {
    // Responses already framed from an earlier read are served before the stream is read again;
    // one that does not parse closes the session.
    if (auto next = reader_.next()) {
      if (!*next) return close_with(Error{ErrorKind::unparsable, next->error().message});
      return std::move(*next).value();
    }
    // A server that never stops sending is never silent, and its bytes may
    // be there before each read: the total is checked here.
    if (std::chrono::steady_clock::now() >= deadline) return close_with(Error::io(util::io_error_text(ETIMEDOUT)));
    // Silence counts from each read; a large message that keeps arriving is
    // cut off only by the total of its command.
    auto n = stream_->read_some(chunk, std::min(deadline, after(timeouts_.response)));
    if (!n) return close_with(Error::io(std::move(n).error().text));
    if (*n == 0) return close_with(Error::connection_lost());
    reader_.feed(std::string_view(chunk.data(), *n));
  }
}

Result<void, Error> Client::read_greeting() {
  // Whatever arrives first is taken; only a status greeting has effects, namely its capabilities
  // code and a BYE.
  Response greeting = TRY(read_response(after(timeouts_.connect)));
  if (const auto* status = std::get_if<UntaggedStatus>(&greeting)) {
    note_capabilities(status->status.code);
    if (status->status.status == Status::bye) {
      bye_seen_ = true;
      closed_ = true;
    }
  }
  return ok;
}

Result<void, Error> Client::run(std::string_view command, std::chrono::milliseconds total, const Handler& on_untagged,
                                bool expect_bye) {
  // A closed session sends nothing and uses no tag.
  if (closed_) return Err{Error::connection_lost()};
  Deadline deadline = after(total);
  // Tags run a1, a2, ...; the counter advances even when the command then fails.
  const std::string tag = "a" + std::to_string(next_tag_++);
  std::string line;
  line.reserve(tag.size() + command.size() + 3);
  line.append(tag).append(" ").append(command).append("\r\n");
  std::optional<Error> unsent;
  // The write waits no longer than the silence limit, nor past the total.
  if (auto sent = stream_->write_all(line, std::min(deadline, after(timeouts_.response))); !sent) {
    unsent = Error::io(std::move(sent).error().text);
    // A server that said BYE and closed may refuse LOGOUT's bytes; its BYE
    // can still be read.
    if (!expect_bye) return close_with(std::move(*unsent));
    closed_ = true;
  }
  for (;;) {
    auto read = read_response(deadline);
    // After a failed LOGOUT write, that first error is reported rather than whatever the read then
    // met.
    if (!read) return Err{unsent ? std::move(*unsent) : std::move(read).error()};
    Response response = std::move(read).value();
    if (auto* done = std::get_if<Tagged>(&response)) {
      // Only one command is outstanding, so another tag means the stream is out of step.
      if (done->tag != tag) return close_with(Error{ErrorKind::unparsable, "completion of a command never sent"});
      note_capabilities(done->status.code);
      switch (done->status.status) {
        case Status::ok: return ok;
        case Status::no: return Err{Error{ErrorKind::no, kept_text(done->status)}};
        // Any other tagged status counts as BAD.
        default: return Err{Error{ErrorKind::bad, kept_text(done->status)}};
      }
    }
    if (auto* status = std::get_if<UntaggedStatus>(&response)) {
      note_capabilities(status->status.code);
      if (status->status.status == Status::bye) {
        bye_seen_ = true;
        // The server is closing the connection: outside LOGOUT nothing more
        // is coming for this command.
        if (!expect_bye) return close_with(Error::connection_lost());
      }
      continue;
    }
    if (auto* caps = std::get_if<Capabilities>(&response)) {
      capabilities_ = std::move(caps->names);
      continue;
    }
    if (std::holds_alternative<Continuation>(response)) {
      // The client never sends literals, so nothing can be awaited.
      return close_with(Error{ErrorKind::unparsable, "unexpected continuation request"});
    }
    if (on_untagged) {
      // The total bounds the server's time: what the caller spends on a
      // response (a full queue ahead of it) does not count.
      const auto handed = std::chrono::steady_clock::now();
      on_untagged(std::move(response));
      // Example: a 10-minute total and a handler that took 3 s move the deadline 3 s later.
      deadline += std::chrono::steady_clock::now() - handed;
    }
  }
}

Result<void, Error> Client::capability() {
  // Set first, so even a failed answer keeps login from asking again.
  capabilities_asked_ = true;
  return run("CAPABILITY", timeouts_.session_command, nullptr);
}

Result<void, Error> Client::login(std::string_view username, std::string_view password) {
  // Both are quoted before anything else, so an argument holding CR, LF or NUL is refused without
  // sending, even on a closed session.
  const std::string user = TRY(quote_string(username));
  const std::string pass = TRY(quote_string(password));
  if (closed_) return Err{Error::connection_lost()};
  if (capabilities_.empty() && !capabilities_asked_) {
    // Asked only to learn of LOGINDISABLED: a refusal is no reason not to log in.
    if (auto asked = capability(); !asked && closed_) return asked;
  }
  // Checked after the optional CAPABILITY, so its answer counts.
  if (has_capability("LOGINDISABLED")) return Err{Error{ErrorKind::login_disabled, {}}};
  // A server may echo what it was sent, in this answer or a later one.
  secret_forms_ = detail::secret_forms(password);
  return run("LOGIN " + user + " " + pass, timeouts_.session_command, nullptr);
}

Result<std::vector<Mailbox>, Error> Client::list_all() {
  std::vector<Mailbox> boxes;
  TRY(run("LIST \"\" *", timeouts_.command, [&](Response&& r) {
    // Untagged responses other than Mailbox are dropped.
    if (auto* box = std::get_if<Mailbox>(&r)) boxes.push_back(std::move(*box));
  }));
  return boxes;
}

Result<SelectedMailbox, Error> Client::open_mailbox(std::string_view verb, std::string_view mailbox) {
  const std::string name = TRY(quote_string(mailbox));
  SelectedMailbox selected;
  TRY(run(std::string(verb) + " " + name, timeouts_.command, [&](Response&& r) {
    // When several EXISTS arrive, the last one wins.
    if (const auto* exists = std::get_if<Exists>(&r)) selected.exists = exists->count;
  }));
  return selected;
}

Result<SelectedMailbox, Error> Client::examine(std::string_view mailbox) { return open_mailbox("EXAMINE", mailbox); }
Result<SelectedMailbox, Error> Client::select(std::string_view mailbox) { return open_mailbox("SELECT", mailbox); }

Result<std::vector<std::uint32_t>, Error> Client::uid_search_all() {
  std::vector<std::uint32_t> uids;
  TRY(run("UID SEARCH ALL", timeouts_.command, [&](Response&& r) {
    if (auto* found = std::get_if<SearchResult>(&r)) {
      // Several SEARCH responses are joined in the order they came.
      uids.insert(uids.end(), found->numbers.begin(), found->numbers.end());
    }
  }));
  return uids;
}

Result<void, Error> Client::uid_fetch(std::string_view uid_set, std::string_view items,
                                      const std::function<void(FetchedMessage&&)>& each) {
  if (!is_uid_set(uid_set)) return Err{Error{ErrorKind::invalid_argument, "not a UID set"}};
  // Items are sent unquoted, as given; only emptiness and line-breaking bytes are refused.
  if (items.empty() || items.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return Err{Error{ErrorKind::invalid_argument, "fetch items must be one line"}};
  }
  std::string command = "UID FETCH ";
  command.append(uid_set).append(" ").append(items);
  return run(command, timeouts_.fetch, [&](Response&& r) {
    // Untagged responses other than FETCH are dropped.
    if (auto* message = std::get_if<FetchedMessage>(&r)) each(std::move(*message));
  });
}

Result<void, Error> Client::logout() {
  if (closed_) return ok;
  auto done = run("LOGOUT", timeouts_.session_command, nullptr, true);
  // Closed whatever the outcome.
  closed_ = true;
  // The server said goodbye and closed the connection: that is a logout.
  if (!done && bye_seen_ && (done.error().kind == ErrorKind::connection_lost || done.error().kind == ErrorKind::io)) {
    return ok;
  }
  return done;
}

}  // namespace vantory::imap
