// Aggregates 1,000,000 generated slices over 5,000 services: per service a
// few accounts (identity slices that share e-mails or user names) and many
// history visits (last-use slices), as a large discovery would deliver them.
// Prints the time of the aggregation stages and the peak memory.
//
// The slices reach a discovery as a source's elements: a source made up here
// generates them while the run collects. The time runs from the end of the
// merge (its last progress event) to the end of the run: the slices' origins
// taken, the four aggregation stages and the final composition.
//
//   aggregate_bench [slices] [services]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "element_provider.h"
#include "source_operations.h"
#include "vantory/password_manager/export_row.h"

using namespace vantory;

namespace {

namespace pm = password_manager;
using Kind = core::data_source::password_manager::Adapter;

class GeneratedSlices final : public core::SourceOperations {
 public:
  GeneratedSlices(std::size_t slices, std::size_t services) : slice_count_(slices), service_count_(services) {}

  Result<std::uint64_t, core::DataSourceEstimateTaskSizeError> estimate_task_size(
      const core::DataSource&) const override {
    return slice_count_;
  }

  Result<void, core::DataSourceCollectError> collect(core::DataSource, core::ElementProvider provider) const override {
    std::mt19937_64 random(7);
    const auto now = util::DateTime::from_unix(1'760'000'000).value();
    auto next_slice = [&] {
      const std::size_t service = random() % service_count_;
      const std::string domain = "service" + std::to_string(service) + ".example";
      const auto when =
          util::DateTime::from_unix(now.unix_seconds() - static_cast<std::int64_t>(random() % 40'000'000)).value();
      if (random() % 5 == 0) {
        // Identity evidence: a handful of people per service, linked through
        // shared e-mails and user names.
        const std::size_t person = random() % 6;
        return core::AccountSlice{
            core::ConfidentValue<std::string>{"person" + std::to_string(person) + "@mail.example", 255},
            core::ConfidentValue<std::string>{"user" + std::to_string(person + random() % 2), 100},
            core::ServiceHint::domain({domain, true}),
            core::data_source::password_manager::Meta{
                {pm::ExportFormat::keepass_xc, "/export.csv"}, domain, "person" + std::to_string(person)},
            core::ConfidentValue<util::DateTime>{when, 100}};
      }
      return core::AccountSlice{
          std::nullopt, std::nullopt, core::ServiceHint::domain({domain, true}),
          core::data_source::browser_history::Meta{"Default", browser_history::Browser::chromium,
                                                   url::Url::parse("https://" + domain + "/").value()},
          core::ConfidentValue<util::DateTime>{when, 220}};
    };
    // Each row of a batch stands for one generated slice.
    constexpr std::size_t batch_size = 1024;
    std::vector<pm::ExportRow> rows;
    for (std::size_t made = 0; made < slice_count_; made += batch_size) {
      rows.assign(std::min(batch_size, slice_count_ - made), pm::ExportRow(pm::ExportSlice{}));
      if (!provider.provide_batch<Kind>(
              rows, [&](pm::ExportSlice, core::ElementSink<Kind>& out) { out.slice(next_slice()); },
              [](pm::ExportFileParseElementError e) {
                return core::data_source::password_manager::CollectElementError{
                    core::data_source::password_manager::ParseElement{std::move(e)}};
              })) {
        break;
      }
    }
    return ok;
  }

 private:
  std::size_t slice_count_;
  std::size_t service_count_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::size_t slice_count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const std::size_t service_count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 5'000;

  const GeneratedSlices generated(slice_count, service_count);
  const core::DataSource source{
      core::data_source::password_manager::Config{pm::ExportFile{pm::ExportFormat::keepass_xc, "/export.csv"}, false}};

  bench::Stopwatch clock;
  std::optional<double> merged_at;
  double memory_at_merge = 0;
  auto [tx, rx] = runtime::Channel<core::ProgressEvent>::bounded(20);
  std::thread progress([&, rx = std::move(rx)]() mutable {
    while (auto e = rx.recv()) {
      if (e->task_type == core::TaskType::collect_merge && e->completed_tasks == e->total_tasks) {
        merged_at = clock.seconds();
        memory_at_merge = bench::peak_rss_mib();
      }
    }
  });
  auto result = core::discover_online_accounts({{source, 1}}, {}, std::move(tx),
                                               std::make_shared<core::ServiceRegistry>(), generated);
  const double end = clock.seconds();
  progress.join();
  if (!result || !merged_at) {
    std::fprintf(stderr, "aggregate_bench: the run did not end with a discovery\n");
    return 1;
  }
  std::printf("generated %zu slices over %zu services (peak memory %.1f MiB)\n", result->slice_metas.size(),
              service_count, memory_at_merge);
  std::printf("aggregation: %.3f s, %zu accounts, %zu unmatched slices\n", end - *merged_at, result->accounts.size(),
              result->unmatched_slices.size());
  std::printf("peak memory: %.1f MiB\n", bench::peak_rss_mib());
  return 0;
}
