#include "vantory/imap/client.h"

#include <array>
#include <chrono>

#include "vantory/imap/quote.h"
#include "vantory/util/text.h"

namespace vantory::imap {

namespace {

// Server texts end up in error JSON: valid UTF-8 only, and not endless.
constexpr std::size_t max_server_text = 200;

std::string printable(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = util::decode_utf8(text, pos);
    util::append_utf8(valid, c < 0x20 || c == 0x7f ? U' ' : c);
  }
  return util::abbreviate(valid, max_server_text);
}

// "[ALERT] text" for a status with a code, else the text alone.
std::string status_detail(const StatusText& s) {
  std::string out;
  if (s.code) {
    out += '[' + s.code->name;
    if (!s.code->arguments.empty()) out += ' ' + s.code->arguments;
    out += "] ";
  }
  out += s.text;
  return printable(out);
}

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

bool is_uid_set(std::string_view set) {
  if (set.empty()) return false;
  for (const char c : set) {
    if (!((c >= '0' && c <= '9') || c == ',' || c == ':' || c == '*')) return false;
  }
  return true;
}

void remove_all(std::string& text, std::string_view secret) {
  if (secret.empty()) return;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "\u2026");
  }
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
  if (code && code->name == "CAPABILITY") capabilities_ = split_words(code->arguments);
}

Err<Error> Client::close_with(Error error) {
  closed_ = true;
  return Err{std::move(error)};
}

Result<Response, Error> Client::read_response() {
  std::array<char, 65536> chunk;
  for (;;) {
    if (auto next = reader_.next()) {
      if (!*next) return close_with(Error{ErrorKind::unparsable, next->error().message});
      return std::move(*next).value();
    }
    // The time-out counts silence: a large message that keeps arriving is
    // never cut off, a server that stops sending is.
    auto n = stream_->read_some(chunk, std::chrono::steady_clock::now() + timeouts_.response);
    if (!n) return close_with(Error::io(std::move(n).error().text));
    if (*n == 0) return close_with(Error::connection_lost());
    reader_.feed(std::string_view(chunk.data(), *n));
  }
}

Result<void, Error> Client::read_greeting() {
  Response greeting = TRY(read_response());
  if (const auto* status = std::get_if<UntaggedStatus>(&greeting)) {
    note_capabilities(status->status.code);
    if (status->status.status == Status::bye) closed_ = true;
  }
  return ok;
}

Result<void, Error> Client::run(std::string_view command, const Handler& on_untagged, bool expect_bye) {
  if (closed_) return Err{Error::connection_lost()};
  const std::string tag = "a" + std::to_string(next_tag_++);
  std::string line;
  line.reserve(tag.size() + command.size() + 3);
  line.append(tag).append(" ").append(command).append("\r\n");
  if (auto sent = stream_->write_all(line, std::chrono::steady_clock::now() + timeouts_.response); !sent) {
    return close_with(Error::io(std::move(sent).error().text));
  }
  for (;;) {
    Response response = TRY(read_response());
    if (auto* done = std::get_if<Tagged>(&response)) {
      if (done->tag != tag) return close_with(Error{ErrorKind::unparsable, "completion of a command never sent"});
      note_capabilities(done->status.code);
      switch (done->status.status) {
        case Status::ok: return ok;
        case Status::no: return Err{Error{ErrorKind::no, status_detail(done->status)}};
        default: return Err{Error{ErrorKind::bad, status_detail(done->status)}};
      }
    }
    if (auto* status = std::get_if<UntaggedStatus>(&response)) {
      note_capabilities(status->status.code);
      // The server is closing the connection: outside LOGOUT nothing more
      // is coming for this command.
      if (status->status.status == Status::bye && !expect_bye) return close_with(Error::connection_lost());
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
    if (on_untagged) on_untagged(std::move(response));
  }
}

Result<void, Error> Client::login(std::string_view username, std::string_view password) {
  const std::string user = TRY(quote_string(username));
  const std::string pass = TRY(quote_string(password));
  if (closed_) return Err{Error::connection_lost()};
  if (capabilities_.empty()) TRY(run("CAPABILITY", nullptr));
  if (has_capability("LOGINDISABLED")) return Err{Error{ErrorKind::login_disabled, {}}};
  auto done = run("LOGIN " + user + " " + pass, nullptr);
  if (!done) {
    // A server may echo what it was sent; the password never leaves here.
    Error error = std::move(done).error();
    remove_all(error.detail, password);
    return Err{std::move(error)};
  }
  return ok;
}

Result<std::vector<Mailbox>, Error> Client::list_all() {
  std::vector<Mailbox> boxes;
  TRY(run("LIST \"\" *", [&](Response&& r) {
    if (auto* box = std::get_if<Mailbox>(&r)) boxes.push_back(std::move(*box));
  }));
  return boxes;
}

Result<SelectedMailbox, Error> Client::open_mailbox(std::string_view verb, std::string_view mailbox) {
  const std::string name = TRY(quote_string(mailbox));
  SelectedMailbox selected;
  TRY(run(std::string(verb) + " " + name, [&](Response&& r) {
    if (const auto* exists = std::get_if<Exists>(&r)) selected.exists = exists->count;
  }));
  return selected;
}

Result<SelectedMailbox, Error> Client::examine(std::string_view mailbox) { return open_mailbox("EXAMINE", mailbox); }
Result<SelectedMailbox, Error> Client::select(std::string_view mailbox) { return open_mailbox("SELECT", mailbox); }

Result<std::vector<std::uint32_t>, Error> Client::uid_search_all() {
  std::vector<std::uint32_t> uids;
  TRY(run("UID SEARCH ALL", [&](Response&& r) {
    if (auto* found = std::get_if<SearchResult>(&r)) {
      uids.insert(uids.end(), found->numbers.begin(), found->numbers.end());
    }
  }));
  return uids;
}

Result<void, Error> Client::uid_fetch(std::string_view uid_set, std::string_view items,
                                      const std::function<void(FetchedMessage&&)>& each) {
  if (!is_uid_set(uid_set)) return Err{Error{ErrorKind::invalid_argument, "not a UID set"}};
  if (items.empty() || items.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return Err{Error{ErrorKind::invalid_argument, "fetch items must be one line"}};
  }
  std::string command = "UID FETCH ";
  command.append(uid_set).append(" ").append(items);
  return run(command, [&](Response&& r) {
    if (auto* message = std::get_if<FetchedMessage>(&r)) each(std::move(*message));
  });
}

Result<void, Error> Client::logout() {
  if (closed_) return ok;
  auto done = run("LOGOUT", nullptr, true);
  closed_ = true;
  return done;
}

}  // namespace vantory::imap
