// Discovers an IMAP inbox end to end: the whole discovery run over one
// e-mail source (size estimate, listing, two fetch workers, scoring,
// aggregation), with a progress consumer as the discover command has.
// Prints the seconds, what was found and the peak memory of the process.
//
//   email_discovery_bench <port> <user> <password>      (127.0.0.1, plain)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench_util.h"
#include "vantory/core/discover.h"

using namespace vantory;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: email_discovery_bench <port> <user> <password>\n");
    return 2;
  }
  const core::data_source::email_inbox::Config config{
      {"127.0.0.1", static_cast<std::uint16_t>(std::atoi(argv[1])), argv[2], argv[3], email_inbox::TlsMode::plain},
      false,
      false};
  auto registry = core::load_service_registry(core::embedded_service_registry_document()).value();

  bench::Stopwatch clock;
  auto [tx, rx] = runtime::Channel<core::ProgressEvent>::bounded(20);
  double collect_started = 0, aggregation_started = 0;
  std::thread progress([&, rx = std::move(rx)]() mutable {
    while (auto e = rx.recv()) {
      if (e->task_type == core::TaskType::collect && collect_started == 0) collect_started = clock.seconds();
      if (e->task_type == core::TaskType::collect_merge && aggregation_started == 0) {
        aggregation_started = clock.seconds();
      }
    }
  });
  auto result = core::discover_online_accounts({{core::DataSource{config}, 1}}, {}, std::move(tx), registry);
  progress.join();
  const double seconds = clock.seconds();
  if (!result) {
    std::fprintf(stderr, "email_discovery_bench: %s\n", util::json::to_text(result.error()).value().c_str());
    return 1;
  }
  std::printf("%.3f %zu %zu %zu %zu %zu %.3f %.3f %.3f %.1f\n", seconds, result->slice_metas.size(),
              result->accounts.size(), result->unmatched_slices.size(), result->element_errors.size(),
              result->collect_errors.size(), collect_started, aggregation_started - collect_started,
              seconds - aggregation_started, bench::peak_rss_mib());
  return 0;
}
