#include "vantory/email_inbox/imap/fetch.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>

#include "vantory/email_inbox/imap/connection.h"
#include "vantory/email_inbox/message/extract.h"
#include "vantory/imap/error.h"
#include "vantory/runtime/task_set.h"
#include "vantory/util/broken_invariant.h"
#include "vantory/util/log.h"

namespace vantory::email_inbox::imap {

namespace {

using fetch::ProcessMessageError;

// What the workers of one fetch share: the names, read only, the index of
// the next mailbox to take, and how many workers still take mailboxes.
struct Mailboxes {
  std::vector<std::string> names;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> workers_taking{0};
};

class Worker {
 public:
  Worker(std::shared_ptr<Mailboxes> mailboxes, runtime::Sender<FetchedItem> queue, FetchScope scope)
      : mailboxes_(std::move(mailboxes)), queue_(std::move(queue)), scope_(scope) {}

  void run(ImapConfig config, const ::vantory::imap::Timeouts& timeouts, std::stop_token stop) {
    auto connection = ImapConnection::connect_and_login(std::move(config), ConnectOptions{timeouts, stop});
    if (!connection) {
      if (send_error(fetch::Connect{std::move(connection).error()})) stop_taking_mailboxes();
      return;
    }
    for (;;) {
      const std::size_t i = mailboxes_->next.fetch_add(1);
      if (i >= mailboxes_->names.size()) break;
      const Outcome outcome = process_mailbox(*connection, mailboxes_->names[i]);
      // Once nobody reads the queue any more there is nothing to fetch for.
      if (outcome == Outcome::unread) break;
      // A closed session has been reported by the command that met it; the
      // other workers take the mailboxes left.
      if (outcome == Outcome::session_closed) {
        stop_taking_mailboxes();
        return;
      }
    }
    stop_taking_mailboxes();
    if (auto out = std::move(*connection).logout(); !out) send_error(fetch::Logout{std::move(out).error()});
  }

 private:
  enum class Outcome : std::uint8_t { done, session_closed, unread };

  bool send_error(ProcessMessageError error) const { return queue_.send(Err{std::move(error)}); }

  // The last worker to stop taking mailboxes reports every mailbox nobody
  // took: none is skipped without a word.
  void stop_taking_mailboxes() const {
    if (mailboxes_->workers_taking.fetch_sub(1) != 1) return;
    for (std::size_t i = mailboxes_->next.fetch_add(1); i < mailboxes_->names.size();
         i = mailboxes_->next.fetch_add(1)) {
      // As the EXAMINE of a connection that is gone would fail.
      const ImapProtocolError unread = Command{
          CommandFailure{examine_command(mailboxes_->names[i]), ::vantory::imap::Error::connection_lost().display()}};
      if (!send_error(ImapProtocol{unread})) return;
    }
  }

  Outcome process_mailbox(ImapConnection& connection, const std::string& name) const {
    // A failure that closed the session ends the worker; any other ends
    // this mailbox or batch only.
    const auto failed = [&](ImapProtocolError error) {
      if (!send_error(ImapProtocol{std::move(error)})) return Outcome::unread;
      return connection.is_closed() ? Outcome::session_closed : Outcome::done;
    };
    auto count = connection.examine(name);
    if (!count) return failed(std::move(count).error());
    if (*count == 0) return Outcome::done;
    auto uids = connection.uid_search_all();
    if (!uids) return failed(std::move(uids).error());

    const FetchItems items = scope_ == FetchScope::headers ? FetchItems::header : FetchItems::message;
    const std::span<const std::uint32_t> all(*uids);
    for (std::size_t at = 0; at < all.size(); at += fetch_batch_size) {
      const auto batch = all.subspan(at, std::min(fetch_batch_size, all.size() - at));
      // Each message is taken apart and handed on as it arrives, while the
      // server goes on sending: a worker holds one message at a time, not
      // a batch, however large the server makes them. The connection
      // passes on only what the batch's UIDs can bring, whatever the server
      // sends. A batch that fails after some of its messages came through
      // is reported after them.
      bool unread = false;
      auto fetched = connection.uid_fetch(batch, items, [&](FetchedMessage&& m) {
        if (!unread && !queue_.send(extract(std::move(m), name, items))) unread = true;
      });
      if (unread) return Outcome::unread;
      if (!fetched) {
        if (const Outcome o = failed(std::move(fetched).error()); o != Outcome::done) return o;
      }
    }
    return Outcome::done;
  }

  static FetchedItem extract(FetchedMessage&& fetched, const std::string& mailbox, FetchItems items) {
    if (!fetched.uid) return Err{ProcessMessageError{fetch::MissingUid{}}};
    message::FetchedMessage m{*fetched.uid, std::nullopt, std::nullopt, fetched.flags};
    if (fetched.bytes) {
      (items == FetchItems::header ? m.header_section : m.full_message) = std::string_view(*fetched.bytes);
    }
    auto slice = message::extract_slice(m, mailbox);
    if (!slice) return Err{ProcessMessageError{fetch::ExtractSlice{{m.uid, std::move(slice).error()}}}};
    return std::move(slice).value();
  }

  std::shared_ptr<Mailboxes> mailboxes_;
  runtime::Sender<FetchedItem> queue_;
  FetchScope scope_;
};

}  // namespace

MessageFetch::MessageFetch(runtime::Receiver<FetchedItem> messages, std::unique_ptr<runtime::TaskSet<void>> workers,
                           std::size_t worker_count)
    : messages_(std::move(messages)), workers_(std::move(workers)), worker_count_(worker_count) {}
MessageFetch::MessageFetch(MessageFetch&&) noexcept = default;
MessageFetch& MessageFetch::operator=(MessageFetch&& other) noexcept {
  if (this != &other) {
    stop_and_join();
    messages_ = std::move(other.messages_);
    workers_ = std::move(other.workers_);
    worker_count_ = other.worker_count_;
  }
  return *this;
}
MessageFetch::~MessageFetch() { stop_and_join(); }

void MessageFetch::stop_and_join() noexcept {
  messages_.close();
  if (!workers_) return;
  workers_->cancel_all();
  while (auto ended = workers_->join_next()) {
    // Nothing is reported for such a worker; its cause goes to the log.
    if (!ended->has_value() && ended->error().is_failure()) {
      util::log::warning(std::string("a fetch worker did not end normally: ") + ended->error().what());
    }
  }
}

MessageFetch fetch_all_messages(const ImapConfig& config, std::vector<std::string> mailboxes, FetchScope scope,
                                std::size_t fetch_concurrency, const ::vantory::imap::Timeouts& timeouts) {
  if (fetch_concurrency == 0) throw util::BrokenInvariant("fetch_concurrency must not be zero");
  auto [sender, receiver] = runtime::Channel<FetchedItem>::bounded(queued_messages_per_worker * fetch_concurrency);
  const std::size_t worker_count = std::min(fetch_concurrency, mailboxes.size());
  auto shared = std::make_shared<Mailboxes>();
  shared->names = std::move(mailboxes);
  shared->workers_taking = worker_count;
  auto workers = std::make_unique<runtime::TaskSet<void>>();
  for (std::size_t i = 0; i < worker_count; ++i) {
    workers->spawn([worker = Worker(shared, sender, scope), config, timeouts](std::stop_token stop) mutable {
      worker.run(std::move(config), timeouts, std::move(stop));
    });
  }
  // The queue closes when the last worker lets its end go.
  { auto dropped = std::move(sender); }
  return MessageFetch(std::move(receiver), std::move(workers), worker_count);
}

}  // namespace vantory::email_inbox::imap
