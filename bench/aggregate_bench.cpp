// Aggregates 1,000,000 generated slices over 5,000 services: per service a
// few accounts (identity slices that share e-mails or user names) and many
// history visits (last-use slices), as a large discovery would deliver them.
// Prints the time of the aggregation stages and the peak memory.
//
//   aggregate_bench [slices] [services]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "pipeline/aggregate.h"

using namespace vantory;

int main(int argc, char** argv) {
  const std::size_t slice_count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const std::size_t service_count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 5'000;

  std::mt19937_64 random(7);
  const auto now = util::DateTime::from_unix(1'760'000'000).value();
  std::vector<core::AccountSlice> slices;
  slices.reserve(slice_count);
  for (std::size_t i = 0; i < slice_count; ++i) {
    const std::size_t service = random() % service_count;
    const std::string domain = "service" + std::to_string(service) + ".example";
    const auto when = util::DateTime::from_unix(now.unix_seconds() - static_cast<std::int64_t>(random() % 40'000'000)).value();
    if (random() % 5 == 0) {
      // Identity evidence: a handful of people per service, linked through
      // shared e-mails and user names.
      const std::size_t person = random() % 6;
      core::AccountSlice s{
          core::ConfidentValue<std::string>{"person" + std::to_string(person) + "@mail.example", 255},
          core::ConfidentValue<std::string>{"user" + std::to_string(person + random() % 2), 100},
          core::ServiceHint::domain({domain, true}),
          core::data_source::password_manager::Meta{{password_manager::ExportFormat::keepass_xc, "/export.csv"},
                                                    domain, "person" + std::to_string(person)},
          core::ConfidentValue<util::DateTime>{when, 100}};
      slices.push_back(std::move(s));
    } else {
      core::AccountSlice s{std::nullopt, std::nullopt, core::ServiceHint::domain({domain, true}),
                           core::data_source::browser_history::Meta{
                               "Default", browser_history::Browser::chromium,
                               url::Url::parse("https://" + domain + "/").value()},
                           core::ConfidentValue<util::DateTime>{when, 220}};
      slices.push_back(std::move(s));
    }
  }
  std::printf("generated %zu slices over %zu services (peak memory %.1f MiB)\n", slices.size(), service_count,
              bench::peak_rss_mib());

  auto registry = std::make_shared<core::ServiceRegistry>();
  bench::Stopwatch clock;
  const core::pipeline::Aggregation result = core::pipeline::aggregate(core::pipeline::SliceStore(std::move(slices)), registry, core::ProgressSender{});
  const double seconds = clock.seconds();
  std::printf("aggregation: %.3f s, %zu accounts, %zu unmatched slices\n", seconds, result.accounts.size(),
              result.unmatched.size());
  std::printf("peak memory: %.1f MiB\n", bench::peak_rss_mib());
  return 0;
}
