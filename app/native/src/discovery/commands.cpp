#include "discovery/commands.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "discovery/progress_forwarder.h"
#include "discovery/transform.h"
#include "json.h"
#include "vantory/app/discovery/errors_store.h"
#include "vantory/app/discovery/progress_clock.h"
#include "vantory/app/filter_rules/manager.h"
#include "vantory/app/preferences/manager.h"
#include "vantory/core/discover.h"
#include "vantory/core/service_registry.h"
#include "vantory/runtime/join_handle.h"
#include "vantory/util/free_memory.h"

namespace vantory::app::discovery::commands {

using app::commands::PageChannel;
using app::commands::reject_text;
using app::commands::Rejection;

namespace {

// The forwarder runs as a task of its own; the page's channel belongs to the
// calling window.
runtime::JoinHandle<void> start_forwarder(App& app, std::string window, std::uint64_t channel,
                                          runtime::Receiver<core::ProgressEvent> events,
                                          std::shared_ptr<const ProgressClock> clock) {
  return runtime::spawn([&app, window = std::move(window), channel, events = std::move(events),
                         clock = std::move(clock)]() mutable {
    forward_progress(
        events, [&](const core::ProgressEvent& event) { app.shell().send_channel(window, channel, json_of(event)); },
        clock->now);
  });
}

}  // namespace

CommandResult discover(Invocation& call) {
  const auto registry = TRY(call.state<const core::ServiceRegistry>("serviceRegistry"));
  const auto preferences = TRY(call.state<preferences::PreferencesManager>("preferencesManager"));
  const auto filter_rules = TRY(call.state<filter_rules::FilterRulesManager>("filterRulesManager"));
  const auto errors_store = TRY(call.state<DiscoveryErrorsStore>("discoveryErrorsStore"));
  auto clock = TRY(call.state<const ProgressClock>("progressClock"));
  auto sources = TRY(call.arg<std::vector<core::BootstrappedDataSource>>("bootstrappedDataSources"));
  const auto on_progress = TRY(call.arg<PageChannel>("onProgress"));

  const std::vector<core::BootstrappedDataSource> kept = sources;
  std::vector<core::FilterRule> rules = filter_rules->get_filter_rules();

  auto queue = runtime::Channel<core::ProgressEvent>::bounded(progress_queue_capacity);
  runtime::JoinHandle<void> forwarder =
      start_forwarder(call.app(), call.window(), on_progress.id, std::move(queue.receiver), std::move(clock));
  // Declared after the forwarder: whichever way this body ends, the queue
  // closes before the forwarder is waited for.
  core::ProgressSender progress = std::move(queue.sender);

  // Every progress message of the run reaches the page before its answer,
  // whatever the answer: the run has dropped its senders when it returns or
  // throws, so the forwarder drains the queue and ends.
  auto run = [&] {
    try {
      return core::discover_online_accounts(std::move(sources), std::move(rules), std::move(progress), registry);
    } catch (...) {
      // A stage stopped on a broken invariant: the page gets its text.
      (void)forwarder.join();
      throw;
    }
  };
  auto result = run();
  const runtime::JoinResult<void> forwarded = forwarder.join();
  if (!result) {
    auto error = util::json::write(result.error());
    if (!error) return Err{reject_text(error.error().message)};
    return Err{Rejection(std::move(error).value())};
  }
  if (!forwarded) throw BrokenInvariant("Expected progress emitter to finish without panicking");

  auto spent = std::make_shared<core::VantoryDiscovery>(std::move(result).value());
  auto answer = [&]() -> util::Result<util::json::TextBuffer, std::string> {
    auto transformed = transform_discovery(*spent, registry, *preferences, kept);
    if (!transformed) return Err{std::move(transformed).error().message};
    errors_store->set_errors(std::move(transformed->errors));
    return std::move(transformed->answer);
  }();
  // The run's result is released, and what the run freed goes back to the
  // system (or a program left open holds on to the largest run's memory in
  // every arena it touched), beside the answer's delivery instead of before
  // it: hundreds of thousands of records take a while to free, and handing
  // memory back a while more (a flush of the address translations on every
  // processor for each free stretch).
  call.app().spawn([spent = std::move(spent)]() mutable {
    spent.reset();
    util::release_free_memory();
  });
  if (!answer) return Err{reject_text(answer.error())};
  call.app().shell().request_attention(call.window());
  return std::move(answer).value();
}

// The page receives the errors' JSON text as a string.
CommandResult get_discovery_errors(Invocation& call) {
  const auto store = TRY(call.state<DiscoveryErrorsStore>("discoveryErrorsStore"));
  auto text = store->errors_json();
  if (!text) return Err{reject_text(text.error().message)};
  util::json::TextBuffer answer;
  util::json::write_string_literal(answer, *text);
  return answer;
}

CommandResult clear_discovery_errors(Invocation& call) {
  const auto store = TRY(call.state<DiscoveryErrorsStore>("discoveryErrorsStore"));
  store->set_errors({});
  return nullptr;
}

}  // namespace vantory::app::discovery::commands
