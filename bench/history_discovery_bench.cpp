// Discovers the Chromium profile under a generated home directory
// (gen_chromium_profile) end to end: the whole discovery run over one
// browser-history source, with a progress consumer as the discover command
// has. Prints the seconds and the peak memory of the process.
//
//   history_discovery_bench <home dir>
#include <array>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <thread>

#include "bench_util.h"
#include "vantory/browser_history/listing.h"
#include "vantory/core/discover.h"

using namespace vantory;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: history_discovery_bench <home dir>\n");
    return 2;
  }
  ::setenv("HOME", argv[1], 1);
  const auto profiles = browser_history::get_profiles(browser_history::Browser::chromium);
  if (!profiles || profiles->empty()) {
    std::fprintf(stderr, "history_discovery_bench: no Chromium profile under %s\n", argv[1]);
    return 1;
  }
  auto registry = core::load_service_registry(core::embedded_service_registry_document()).value();

  bench::Stopwatch clock;
  auto [tx, rx] = runtime::Channel<core::ProgressEvent>::bounded(20);
  // When each stage sent its first event, to see where the time goes.
  std::array<double, core::task_type_names.size()> stage_start{};
  std::thread progress([&, rx = std::move(rx)]() mutable {
    int last = -1;
    while (auto e = rx.recv()) {
      if (static_cast<int>(e->task_type) != last) {
        last = static_cast<int>(e->task_type);
        stage_start[static_cast<std::size_t>(last)] = clock.seconds();
      }
    }
  });
  auto result = core::discover_online_accounts(
      {{core::DataSource{core::data_source::browser_history::Config{*profiles}}, 1}}, {}, std::move(tx), registry);
  progress.join();
  const double seconds = clock.seconds();
  if (!result) {
    std::fprintf(stderr, "history_discovery_bench: the size estimate failed\n");
    return 1;
  }
  std::printf("discovery end to end: %.3f s (%zu slices, %zu unmatched, %zu element errors, %zu source errors)\n",
              seconds, result->slice_metas.size(), result->unmatched_slices.size(), result->element_errors.size(),
              result->collect_errors.size());
  for (std::size_t i = 0; i < stage_start.size(); ++i) {
    const double end = i + 1 < stage_start.size() ? stage_start[i + 1] : seconds;
    std::printf("  %-36s %.3f s\n", std::string(core::task_type_names[i]).c_str(), end - stage_start[i]);
  }
  std::printf("peak memory:          %.1f MiB\n", bench::peak_rss_mib());
  return 0;
}
