#include "vantory/core/data_source/email_inbox/adapter.h"

#include <utility>

#include "data_source/email_inbox/slice.h"
#include "element_provider.h"
#include "vantory/email_inbox/imap/connection.h"
#include "vantory/email_inbox/imap/fetch.h"

namespace vantory::core::data_source::email_inbox {

namespace imap = ::vantory::email_inbox::imap;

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
    imap::MessageFetch fetch = imap::fetch_all_messages(
        config.imap_config, std::move(*names),
        config.use_llm ? imap::FetchScope::whole_message : imap::FetchScope::headers, fetch_concurrency);
    provider.provide_channel(
        fetch.messages(),
        [&](Item message) {
          std::vector<DataSourceElement> elements;
          for (auto& outcome : extract_elements(std::move(message), config, model)) {
            if (outcome) {
              elements.emplace_back(std::move(outcome).value());
            } else {
              elements.push_back(element_error<Adapter>(std::move(outcome).error()));
            }
          }
          return elements;
        },
        [](::vantory::email_inbox::imap::fetch::ProcessMessageError e) {
          return element_error<Adapter>(CollectElementError{ProcessMessage{std::move(e)}});
        });
    // Workers still fetching for a run that no longer takes elements stop.
    fetch.stop_and_join();
  }

  if (auto out = std::move(*listing).logout(); !out) return Err{CollectError{ImapLogout{std::move(out).error()}}};
  return ok;
}

}  // namespace vantory::core::data_source::email_inbox
