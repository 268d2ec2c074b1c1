/*
 * Runs discover_online_accounts against FakeSources, a scripted SourceOperations that is looked up
 * by each password-manager source's export path. A helper thread drains the progress channel while
 * the run proceeds. Each test then compares the progress events, the accounts and the collection
 * errors. Scripts control the estimated size, the slices sent, the rows passed through the filter,
 * and whether the collector then fails or throws. The last test goes through bootstrap and the
 * default source operations against a closed local port.
 */
#include "vantory/core/discover.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "scripted_server.h"
#include "source_operations.h"
#include "vantory/util/json/mapping.h"

namespace vantory::core {
namespace {

namespace pm = ::vantory::password_manager;
namespace ds = data_source;
using namespace std::chrono_literals;

// A source whose behaviour a test scripts, found by its export path.
struct Script {
  std::optional<std::uint64_t> size = 0;  // none: the estimate fails
  // Each slice is sent as a batch of its own, one placeholder row converted into exactly this
  // slice.
  std::vector<AccountSlice> slices;
  std::vector<pm::ExportSlice> rows;  // handed through the provider with the filter
  bool fail = false;                  // the collector reports an error after sending
  bool throws = false;                // the collector dies after sending
};

// The scripts must be filled before the run. opened_ records every script lookup, from estimates
// and collections alike, under mutex_, so concurrent callers can record safely.
class FakeSources final : public SourceOperations {
 public:
  std::map<std::string, Script> scripts;

  // A missing size makes the estimate fail with a KeePassXC file-not-found error. Otherwise the
  // scripted size is returned as the task count.
  Result<std::uint64_t, DataSourceEstimateTaskSizeError> estimate_task_size(const DataSource& source) const override {
    const Script& s = script(source);
    if (!s.size) {
      return Err{DataSourceEstimateTaskSizeError{ds::EstimateTaskSizeFailure<ds::password_manager::Adapter>{
          ds::password_manager::ParseFile{pm::KeePassXcFileError{pm::FileNotFound{"gone"}}}}}};
    }
    return *s.size;
  }

  // When provide_batch returns false, the collector stops at once and returns ok. Any remaining
  // slices, the rows, the throw and the scripted failure are then skipped.
  Result<void, DataSourceCollectError> collect(DataSource source, ElementProvider provider) const override {
    const Script& s = script(source);
    using Kind = ds::password_manager::Adapter;
    using Rows = std::vector<Result<pm::ExportSlice, pm::ExportFileParseElementError>>;
    auto wrap_error = [](pm::ExportFileParseElementError e) {
      return ds::password_manager::CollectElementError{ds::password_manager::ParseElement{std::move(e)}};
    };
    // Each scripted slice is the conversion of a row of its own, handed over
    // alone; the filter keeps every row of a run without rules.
    for (const AccountSlice& slice : s.slices) {
      // The conversion ignores the default row it is given and emits the scripted slice.
      Rows row{pm::ExportSlice{}};
      if (!provider.provide_batch<Kind>(
              row, [&](pm::ExportSlice, ElementSink<Kind>& out) { out.slice(slice); }, wrap_error)) {
        return ok;
      }
    }
    if (!s.rows.empty()) {
      Rows rows(s.rows.begin(), s.rows.end());
      (void)provider.provide_batch<Kind>(
          rows,
          [&](pm::ExportSlice row, ElementSink<Kind>& out) {
            // The username and service name are dereferenced unchecked, so every scripted row must
            // set both. The username becomes a value of confidence 255.
            out.slice(AccountSlice{std::nullopt, ConfidentValue<std::string>{row.username->value, 255},
                                   ServiceHint::name(*row.service.name), meta(*row.service.name), std::nullopt});
          },
          wrap_error);
    }
    // Throwing after the batches are sent lets a test check that slices already handed over are
    // kept.
    if (s.throws) throw std::runtime_error("collector broke");
    if (s.fail) {
      return Err{
          DataSourceCollectError{ds::CollectFailure<ds::password_manager::Adapter>{ds::password_manager::Join{}}}};
    }
    return ok;
  }

  // Returns a copy taken under the lock, so the caller never reads opened_ while another thread
  // appends.
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

  static AccountSliceMeta meta(std::string service) {
    return ds::password_manager::Meta{{pm::ExportFormat::keepass_xc, "/e.csv"}, std::move(service), std::nullopt};
  }

 private:
  // The source must hold a password-manager config, or std::get throws. A path missing from
  // scripts makes at() throw std::out_of_range.
  const Script& script(const DataSource& source) const {
    const auto& path = std::get<ds::password_manager::Config>(source).export_file.path.native();
    std::lock_guard lock(mutex_);
    opened_.push_back(path);
    return scripts.at(path);
  }
  mutable std::mutex mutex_;
  mutable std::vector<std::string> opened_;
};

}  // namespace

// Lets gtest print events as, e.g., "collect 1/2" when a comparison fails.
std::ostream& operator<<(std::ostream& os, const ProgressEvent& e) {
  return os << task_type_names[static_cast<std::size_t>(e.task_type)] << " " << e.completed_tasks << "/"
            << e.total_tasks;
}

namespace {

// A KeePassXC source whose export path is the script name, with the given source id.
BootstrappedDataSource source(std::string name, std::uint64_t id) {
  return BootstrappedDataSource{
      DataSource{ds::password_manager::Config{pm::ExportFile{pm::ExportFormat::keepass_xc, std::move(name)}, false}},
      id};
}

// An e-mail at confidence 255 with a service hint and metadata named after the service, "Svc" by
// default.
AccountSlice slice(std::string email, std::string service = "Svc") {
  return AccountSlice{ConfidentValue<std::string>{std::move(email), 255}, std::nullopt, ServiceHint::name(service),
                      FakeSources::meta(service), std::nullopt};
}

struct Outcome {
  Result<VantoryDiscovery, VantoryDiscoverError> result;
  std::vector<ProgressEvent> events;
};

// The channel capacity and a per-event sleep in the consumer let tests keep the channel full, so
// the run must block on sends without deadlocking.
Outcome run(const FakeSources& sources, std::vector<BootstrappedDataSource> list, std::vector<FilterRule> rules = {},
            std::size_t capacity = 20, std::chrono::milliseconds slow_consumer = 0ms) {
  auto [tx, rx] = runtime::Channel<ProgressEvent>::bounded(capacity);
  std::vector<ProgressEvent> events;
  // recv returns empty only once every sender is gone. Until then this thread collects events in
  // arrival order.
  std::thread consumer([&, rx = std::move(rx)]() mutable {
    while (auto e = rx.recv()) {
      events.push_back(*e);
      if (slow_consumer.count()) std::this_thread::sleep_for(slow_consumer);
    }
  });
  auto result = discover_online_accounts(std::move(list), std::move(rules), std::move(tx),
                                         std::make_shared<ServiceRegistry>(), sources);
  consumer.join();  // ends only when the run dropped every sender
  return Outcome{std::move(result), std::move(events)};
}

// Keeps the events of one task type, in their original order.
std::vector<ProgressEvent> stage(const std::vector<ProgressEvent>& events, TaskType type) {
  std::vector<ProgressEvent> out;
  for (const auto& e : events) {
    if (e.task_type == type) out.push_back(e);
  }
  return out;
}

// With no sources, each of the seven task types, in enum order 0 to 6, still sends its start event
// 0/0.
TEST(Discover, EmptyRunSendsSevenStartEventsAndCloses) {
  FakeSources sources;
  const Outcome r = run(sources, {});
  ASSERT_TRUE(r.result);
  std::vector<ProgressEvent> expected;
  for (int t = 0; t < 7; ++t) expected.push_back({static_cast<TaskType>(t), 0, 0});
  EXPECT_EQ(r.events, expected);
  EXPECT_TRUE(r.result->slice_metas.empty());
  EXPECT_TRUE(r.result->accounts.empty());
  EXPECT_TRUE(r.result->unmatched_slices.empty());
}

// Each stage first sends 0 of its total, then one event per completed task. The collect total of 2
// is the sum of the estimates. The two slices of one e-mail become one account whose e-mail value
// points to slices 0 and 1.
TEST(Discover, OneSourceOfTwoSlicesReportsEveryStageExactly) {
  FakeSources sources;
  sources.scripts["a"] = Script{2, {slice("me@x.org"), slice("me@x.org")}};
  const Outcome r = run(sources, {source("a", 7)});
  ASSERT_TRUE(r.result);
  using T = TaskType;
  const std::vector<ProgressEvent> expected{
      {T::estimate_task_size, 1, 0},
      {T::estimate_task_size, 1, 1},
      {T::collect, 2, 0},
      {T::collect, 2, 1},
      {T::collect, 2, 2},
      {T::collect_merge, 1, 0},
      {T::collect_merge, 1, 1},
      {T::aggregate_service_cluster, 2, 0},
      {T::aggregate_service_cluster, 2, 1},
      {T::aggregate_service_cluster, 2, 2},
      {T::aggregate_partition_service_cluster, 2, 0},
      {T::aggregate_partition_service_cluster, 2, 1},
      {T::aggregate_partition_service_cluster, 2, 2},
      {T::aggregate_identity_cluster, 4, 0},
      {T::aggregate_identity_cluster, 4, 1},
      {T::aggregate_identity_cluster, 4, 2},
      {T::aggregate_identity_cluster, 4, 3},
      {T::aggregate_identity_cluster, 4, 4},
      {T::aggregate_accounts, 1, 0},
      {T::aggregate_accounts, 1, 1},
  };
  EXPECT_EQ(r.events, expected);
  ASSERT_EQ(r.result->accounts.size(), 1u);
  const Account& account = r.result->accounts[0];
  ASSERT_EQ(account.emails.size(), 1u);
  EXPECT_EQ(account.emails[0].value.slices, (std::vector<SliceIndex>{0, 1}));
  EXPECT_EQ(account.emails[0].confidence, 255);
  EXPECT_EQ(account.service.value, Service{ServiceHint::name("Svc")});
  EXPECT_EQ(r.result->slice_metas.size(), 2u);
}

// Estimates run in source order. Source a completes (3,1), then b fails, and the error names
// source id 2.
TEST(Discover, AFailedEstimateStopsBeforeCollectingAndLaterSourcesStayClosed) {
  FakeSources sources;
  sources.scripts["a"] = Script{1, {slice("a@x.org")}};
  sources.scripts["b"] = Script{std::nullopt};
  sources.scripts["c"] = Script{1};
  const Outcome r = run(sources, {source("a", 1), source("b", 2), source("c", 3)});
  ASSERT_FALSE(r.result);
  EXPECT_EQ(std::get<EstimateTaskSize>(r.result.error()).details.source_id, 2u);
  EXPECT_EQ(r.events,
            (std::vector<ProgressEvent>{{TaskType::estimate_task_size, 3, 0}, {TaskType::estimate_task_size, 3, 1}}));
  // Only a and b were looked up: c was never estimated, and nothing was collected, because a
  // collection would have looked up "a" again.
  EXPECT_EQ(sources.opened(), (std::vector<std::string>{"a", "b"}));
}

// "ok" sends one slice, "fails" sends two then reports a collection error, and "dies" sends one
// then throws. All four slices are kept, and their distinct e-mails give four accounts.
TEST(Discover, AFailingSourceKeepsWhatItDeliveredAndLeavesOthersAlone) {
  FakeSources sources;
  sources.scripts["ok"] = Script{1, {slice("a@x.org", "A")}};
  sources.scripts["fails"] = Script{2, {slice("b@x.org", "B"), slice("c@x.org", "B")}, {}, true};
  sources.scripts["dies"] = Script{1, {slice("d@x.org", "D")}, {}, false, true};
  const Outcome r = run(sources, {source("ok", 1), source("fails", 2), source("dies", 3)});
  ASSERT_TRUE(r.result);
  const VantoryDiscovery& d = *r.result;
  EXPECT_EQ(d.slice_metas.size(), 4u);  // source order: ok, fails, dies
  EXPECT_EQ(d.accounts.size(), 4u);
  ASSERT_EQ(d.collect_errors.size(), 2u);
  EXPECT_EQ(
      util::json::to_text(d.collect_errors[0]).value(),
      R"({"type":"collection","details":{"source_id":2,"reason":{"type":"data_source_password_manager","details":{"type":"join"}}}})");
  // The exception becomes a Join error for source 3 that carries the exception text. The scripted
  // failure of source 2 comes first.
  const auto& join = std::get<Join>(d.collect_errors[1]).details;
  EXPECT_EQ(join.source_id, 3u);
  EXPECT_NE(join.reason.find("collector broke"), std::string::npos) << join.reason;
}

// One rule ignores rows whose username starts with "drop". Two of the three rows become slices,
// yet collect progress still reaches 3/3, because filtered rows are counted as done.
TEST(Discover, FilteredRowsAreIgnoredButCounted) {
  FakeSources sources;
  Script script{3};
  for (const char* user : {"keep-me", "drop-me", "keep-too"}) {
    pm::ExportSlice row;
    row.username = pm::ExportValue<std::string>{user, pm::Origin::explicit_};
    row.service.name = "Svc";
    script.rows.push_back(row);
  }
  sources.scripts["a"] = script;
  auto rules = util::json::read_text<std::vector<FilterRule>>(
      R"([{"predicate":{"type":"operator","condition":{"field":{"data_source":"password_manager","field":"username"},)"
      R"("operator":{"type":"starts_with","options":{"type":"string","value":"drop"}}}},"action":{"type":"ignore","priority":1}}])");
  ASSERT_TRUE(rules);
  const Outcome r = run(sources, {source("a", 1)}, std::move(*rules));
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.result->slice_metas.size(), 2u);
  EXPECT_EQ(stage(r.events, TaskType::collect).back(), (ProgressEvent{TaskType::collect, 3, 3}));
}

// The estimate is 1 but three slices arrive. There are four collect events, the start and one per
// slice, and completed_tasks never passes the total of 1.
TEST(Discover, MoreElementsThanEstimatedStopAtTheTotal) {
  FakeSources sources;
  Script script{1};
  for (int i = 0; i < 3; ++i) script.slices.push_back(slice("u" + std::to_string(i) + "@x.org"));
  sources.scripts["a"] = script;
  const Outcome r = run(sources, {source("a", 1)});
  ASSERT_TRUE(r.result);
  const auto collect = stage(r.events, TaskType::collect);
  ASSERT_EQ(collect.size(), 4u);
  for (const auto& e : collect) EXPECT_LE(e.completed_tasks, 1u);
}

// The process is pinned to its first two allowed CPUs. Previous is kept so the affinity can be
// restored at the end.
TEST(Discover, SlowConsumersAndFullChannelsNeverDeadlockOnTwoCores) {
  cpu_set_t previous;
  ASSERT_EQ(sched_getaffinity(0, sizeof previous, &previous), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  int pinned = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && pinned < 2; ++cpu) {
    if (CPU_ISSET(cpu, &previous)) {
      CPU_SET(cpu, &two);
      ++pinned;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);

  FakeSources sources;
  std::vector<BootstrappedDataSource> list;
  // Six sources of 300 slices each give 1800 slices in all. Addresses u0 to u39 repeat across
  // services S0, S1 and S2 (s % 3), so 40 × 3 = 120 accounts.
  for (int s = 0; s < 6; ++s) {
    Script script{300};
    for (int i = 0; i < 300; ++i)
      script.slices.push_back(slice("u" + std::to_string(i % 40) + "@x.org", "S" + std::to_string(s % 3)));
    const std::string name = "s" + std::to_string(s);
    sources.scripts[name] = script;
    list.push_back(source(name, static_cast<std::uint64_t>(s)));
  }
  // A channel of capacity 1 drained with no delay.
  const Outcome slow = run(sources, list, {}, 1, 0ms);
  ASSERT_TRUE(slow.result);
  EXPECT_EQ(slow.result->slice_metas.size(), 1800u);
  EXPECT_EQ(slow.result->accounts.size(), 120u);  // 40 e-mails in each of 3 services
  EXPECT_EQ(stage(slow.events, TaskType::collect).back().completed_tasks, 1800u);

  // A consumer that lags behind a one-place channel slows the run, nothing more.
  FakeSources few;
  // Twenty identical slices make one account. The consumer sleeps 1 ms per event behind a
  // one-place channel.
  few.scripts["a"] = Script{20, std::vector<AccountSlice>(20, slice("a@x.org"))};
  const Outcome lagging = run(few, {source("a", 1)}, {}, 1, 1ms);
  ASSERT_TRUE(lagging.result);
  EXPECT_EQ(lagging.result->accounts.size(), 1u);
  sched_setaffinity(0, sizeof previous, &previous);
}

// The receiver is dropped before the run starts, so every send finds no listener. The two distinct
// e-mails still become two accounts.
TEST(Discover, NobodyListeningChangesNothing) {
  FakeSources sources;
  sources.scripts["a"] = Script{2, {slice("me@x.org"), slice("you@x.org")}};
  auto [tx, rx] = runtime::Channel<ProgressEvent>::bounded(1);
  rx = {};
  auto result =
      discover_online_accounts({source("a", 1)}, {}, std::move(tx), std::make_shared<ServiceRegistry>(), sources);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->accounts.size(), 2u);
}

TEST(Discover, AnEmailSourceThatCannotBeReachedEndsTheRunAtItsEstimate) {
  // Nothing listens on the port: the check fails, and so does the estimate,
  // which ends the discovery before anything is collected.
  const std::uint16_t port = ::vantory::imap::testing::closed_port();
  const DataSource email = read_data_source(util::json::parse(R"({"type":"email_inbox","config":{"imap_config":)"
                                                              R"({"host":"127.0.0.1","port":)" +
                                                              std::to_string(port) +
                                                              R"(,"username":"u","password":"p",)"
                                                              R"("tls_mode":"plain"},"include_trash":false,)"
                                                              R"("use_llm":false}})")
                                                .value())
                               .value();
  const std::string refused =
      R"x({"type":"data_source_email_inbox","details":{"type":"imap_connect","details":{"type":"stream_not_opened","details":"Connection refused (os error 111)"}}})x";
  // bootstrap refuses the unreachable inbox, and its error is serialised as nested type/details
  // objects.
  const auto checked = bootstrap(email);
  ASSERT_FALSE(checked);
  EXPECT_EQ(util::json::to_text(checked.error()).value(), refused);

  // A default ProgressSender with the default source operations. The same bootstrap error appears
  // as the reason of an estimate_task_size error for source id 1.
  const auto result = discover_online_accounts({BootstrappedDataSource{email, 1}}, {}, ProgressSender{},
                                               std::make_shared<ServiceRegistry>());
  ASSERT_FALSE(result);
  EXPECT_EQ(util::json::to_text(result.error()).value(),
            R"({"type":"estimate_task_size","details":{"source_id":1,"reason":)" + refused + "}}");
}

}  // namespace
}  // namespace vantory::core
