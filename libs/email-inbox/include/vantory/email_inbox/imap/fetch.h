// Reading every message of the kept mailboxes with a few fetch workers.
//
// Each worker logs in on a connection of its own, takes the next mailbox
// from a shared index until none is left, and puts every message it reads,
// or why one could not be read, on one bounded queue as soon as it is read:
// while the queue is full the worker, and so the server, waits. What one
// source holds is thus the queue's messages, each within the limits of
// email_slice.h, and the one response a worker is reading. Mailboxes are only
// ever opened with EXAMINE and messages read with BODY.PEEK, so no flag of
// the account changes (\Seen above all).
//
// A worker that cannot log in, or whose session closes (the connection
// drops or times out, the server says BYE, an answer does not parse),
// reports that once and takes no further mailbox; the others read the
// rest. When no worker is left, each mailbox nobody took is reported as an
// EXAMINE that found the connection lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vantory/email_inbox/email_slice.h"
#include "vantory/email_inbox/imap/fetch/error.h"
#include "vantory/email_inbox/imap_config.h"
#include "vantory/imap/timeouts.h"
#include "vantory/runtime/channel.h"
#include "vantory/util/result.h"

namespace vantory::runtime {
template <class T>
class TaskSet;
}

namespace vantory::email_inbox::imap {

// UIDs asked for in one UID FETCH.
inline constexpr std::size_t fetch_batch_size = 200;
// Messages a worker may have waiting on the queue; the queue holds this
// many for each worker.
inline constexpr std::size_t queued_messages_per_worker = 16;

// One queue item: a message, or why one message (or a whole mailbox, or a
// worker's connection) failed.
using FetchedItem = Result<EmailSlice, fetch::ProcessMessageError>;

// What a fetch worker asks of each message: flags and the header section,
// or (for the language model) flags and the whole message.
enum class FetchScope : std::uint8_t { headers, whole_message };

// The running workers and the queue they fill. The queue closes when the
// last worker has ended. Dropping the fetch stops it (see stop_and_join).
class MessageFetch {
 public:
  MessageFetch(runtime::Receiver<FetchedItem> messages, std::unique_ptr<runtime::TaskSet<void>> workers,
               std::size_t worker_count);
  MessageFetch(MessageFetch&&) noexcept;
  MessageFetch& operator=(MessageFetch&&) noexcept;
  ~MessageFetch();

  runtime::Receiver<FetchedItem>& messages() noexcept { return messages_; }
  std::size_t worker_count() const noexcept { return worker_count_; }

  // Refuses further items, asks the workers still running to stop (every
  // wait on their connections ends at once) and waits for each to end. A
  // worker that stopped, or broke an invariant, ends without a report.
  void stop_and_join() noexcept;

 private:
  runtime::Receiver<FetchedItem> messages_;
  std::unique_ptr<runtime::TaskSet<void>> workers_;
  std::size_t worker_count_ = 0;
};

// Starts min(`fetch_concurrency`, number of mailboxes) workers (none, and
// a queue that is closed at once, without mailboxes) over `mailboxes` as
// listed. `fetch_concurrency` must not be zero.
MessageFetch fetch_all_messages(const ImapConfig& config, std::vector<std::string> mailboxes, FetchScope scope,
                                std::size_t fetch_concurrency, const ::vantory::imap::Timeouts& timeouts = {});

}  // namespace vantory::email_inbox::imap
