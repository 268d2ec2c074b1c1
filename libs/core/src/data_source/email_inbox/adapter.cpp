#include "vantory/core/data_source/email_inbox/adapter.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "data_source/email_inbox/slice.h"
#include "element_provider.h"
#include "vantory/email_inbox/imap/connection.h"
#include "vantory/email_inbox/imap/fetch.h"

namespace vantory::core::data_source::email_inbox {

namespace imap = ::vantory::email_inbox::imap;

namespace {

// Messages handed over at most at once.
constexpr std::size_t message_batch_size = 1024;

// The workers queue messages one at a time; they are handed over as many as
// have arrived: the next message, waiting for it, and those queued behind
// it. False once every worker has ended and the queue is drained.
bool receive_messages(runtime::Receiver<imap::FetchedItem>& messages, std::vector<imap::FetchedItem>& batch) {
  auto next = messages.recv();
  if (!next) return false;
  batch.push_back(std::move(*next));
  while (batch.size() < message_batch_size) {
    auto queued = messages.try_recv();
    if (!queued) break;
    batch.push_back(std::move(*queued));
  }
  return true;
}

}  // namespace

Result<void, BootstrapError> Adapter::bootstrap(const Config& config) {
  auto connection = imap::ImapConnection::connect_and_login(config.imap_config);
  if (!connection) return Err{BootstrapError{ImapConnect{std::move(connection).error()}}};
  if (auto out = std::move(*connection).logout(); !out) return Err{BootstrapError{ImapLogout{std::move(out).error()}}};
  return ok;
}

Result<std::uint64_t, EstimateTaskSizeError> Adapter::estimate_task_size(const Config& config) {
  const MailboxSelection selection = config.mailbox_selection();
  auto connection = imap::ImapConnection::connect_and_login(config.imap_config);
  if (!connection) return Err{EstimateTaskSizeError{ImapConnect{std::move(connection).error()}}};
  // A failed count drops the connection without LOGOUT.
  auto count = connection->count_all_messages(selection);
  if (!count) return Err{EstimateTaskSizeError{Count{std::move(count).error()}}};
  if (auto out = std::move(*connection).logout(); !out) {
    return Err{EstimateTaskSizeError{ImapLogout{std::move(out).error()}}};
  }
  return *count;
}

Result<void, CollectError> Adapter::collect(Config config, ElementProvider provider) {
  const MailboxSelection selection = config.mailbox_selection();
  // The listing connection stays logged in, idle, until every worker has
  // ended; it is logged out last.
  auto listing = imap::ImapConnection::connect_and_login(config.imap_config);
  if (!listing) return Err{CollectError{ImapConnect{std::move(listing).error()}}};
  auto names = listing->get_mailbox_names(selection);
  if (!names) return Err{CollectError{Fetch{std::move(names).error()}}};

  {
    const LanguageModel model;
    AnswerAllowance::Source answer(provider.answer_allowance());
    imap::MessageFetch fetch = imap::fetch_all_messages(
        config.imap_config, std::move(*names),
        config.use_llm ? imap::FetchScope::whole_message : imap::FetchScope::headers, fetch_concurrency);
    auto convert = [&](Item message, ElementSink<Adapter>& out) {
      for (auto& outcome : extract_elements(std::move(message), config, answer, model)) {
        if (outcome) {
          out.slice(std::move(outcome).value());
        } else {
          out.error(std::move(outcome).error());
        }
      }
    };
    auto wrap_error = [](imap::fetch::ProcessMessageError e) {
      return CollectElementError{ProcessMessage{std::move(e)}};
    };
    std::vector<imap::FetchedItem> batch;
    while (receive_messages(fetch.messages(), batch)) {
      if (!provider.provide_batch<Adapter>(batch, convert, wrap_error)) break;
    }
    // Workers still fetching for a run that no longer takes elements stop.
    fetch.stop_and_join();
    log_answer(answer);
  }

  if (auto out = std::move(*listing).logout(); !out) return Err{CollectError{ImapLogout{std::move(out).error()}}};
  return ok;
}

}  // namespace vantory::core::data_source::email_inbox
