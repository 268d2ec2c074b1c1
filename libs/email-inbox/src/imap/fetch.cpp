#include "vantory/email_inbox/imap/fetch.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <stdexcept>
#include <utility>

#include "vantory/email_inbox/imap/connection.h"
#include "vantory/email_inbox/message/extract.h"
#include "vantory/runtime/task_set.h"
#include "vantory/util/log.h"

namespace vantory::email_inbox::imap {

namespace {

using fetch::ProcessMessageError;

// What the workers of one fetch share: the names, read only, and the index
// of the next mailbox to take.
struct Mailboxes {
  std::vector<std::string> names;
  std::atomic<std::size_t> next{0};
};

class Worker {
 public:
  Worker(std::shared_ptr<Mailboxes> mailboxes, runtime::Sender<FetchedItem> queue, FetchScope scope)
      : mailboxes_(std::move(mailboxes)), queue_(std::move(queue)), scope_(scope) {}

  void run(ImapConfig config, const ::vantory::imap::Timeouts& timeouts, std::stop_token stop) {
    auto connection = ImapConnection::connect_and_login(std::move(config), ConnectOptions{timeouts, stop});
    if (!connection) {
      send_error(fetch::Connect{std::move(connection).error()});
      return;
    }
    // Once nobody reads the queue any more there is nothing to fetch for.
    for (;;) {
      const std::size_t i = mailboxes_->next.fetch_add(1);
      if (i >= mailboxes_->names.size() || !process_mailbox(*connection, mailboxes_->names[i])) break;
    }
    if (auto out = std::move(*connection).logout(); !out) send_error(fetch::Logout{std::move(out).error()});
  }

 private:
  bool send_error(ProcessMessageError error) const { return queue_.send(Err{std::move(error)}); }

  // False when the queue no longer takes items.
  bool process_mailbox(ImapConnection& connection, const std::string& name) const {
    auto count = connection.examine(name);
    if (!count) return send_error(ImapProtocol{std::move(count).error()});
    if (*count == 0) return true;
    auto uids = connection.uid_search_all();
    if (!uids) return send_error(ImapProtocol{std::move(uids).error()});

    const FetchItems items = scope_ == FetchScope::headers ? FetchItems::header : FetchItems::message;
    const std::span<const std::uint32_t> all(*uids);
    for (std::size_t at = 0; at < all.size(); at += fetch_batch_size) {
      const auto batch = all.subspan(at, std::min(fetch_batch_size, all.size() - at));
      // A batch is read whole before any of it is handed on: a batch that
      // fails is reported as one error, not as the part that came through.
      // The messages are taken apart as they arrive, while the server goes
      // on sending.
      std::vector<FetchedItem> read;
      read.reserve(batch.size());
      auto fetched = connection.uid_fetch(batch, items, [&](FetchedMessage&& m) {
        read.push_back(extract(std::move(m), name, items));
      });
      if (!fetched) {
        if (!send_error(ImapProtocol{std::move(fetched).error()})) return false;
        continue;
      }
      for (FetchedItem& item : read) {
        if (!queue_.send(std::move(item))) return false;
      }
    }
    return true;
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
  if (fetch_concurrency == 0) throw std::logic_error("fetch_concurrency must not be zero");
  auto [sender, receiver] = runtime::Channel<FetchedItem>::bounded(queued_messages_per_worker * fetch_concurrency);
  const std::size_t worker_count = std::min(fetch_concurrency, mailboxes.size());
  auto shared = std::make_shared<Mailboxes>();
  shared->names = std::move(mailboxes);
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
