// Reads every visit of the Chromium profile under a generated home
// directory (gen_chromium_profile) through the browser-history library, as
// the data source does: profile listing, count, then the stream through a
// bounded channel of 10 from a reader task. Prints the seconds of each step
// and the peak memory of the process. history_bench.sh runs it beside the
// sqlite3 command-line tool printing the same join.
//
//   history_bench <home dir>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "bench_util.h"
#include "vantory/browser_history/history.h"
#include "vantory/browser_history/listing.h"
#include "vantory/runtime/join_handle.h"
#include "vantory/util/json/mapping.h"

namespace bh = vantory::browser_history;

namespace {

// Matches the data source's channel between a reader and its consumer.
constexpr std::size_t stream_capacity = 10;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: history_bench <home dir>\n";
    return 2;
  }
  ::setenv("HOME", argv[1], 1);

  vantory::bench::Stopwatch clock;
  const auto profiles = bh::get_profiles(bh::Browser::chromium);
  if (!profiles || profiles->empty()) {
    std::cerr << "history_bench: no Chromium profile under " << argv[1] << "\n";
    return 1;
  }
  const bh::Profile profile = profiles->front();
  std::cout << "list profiles:    " << clock.seconds() << " s\n";

  clock.restart();
  const auto count = bh::count_history(profile);
  if (!count) {
    std::cerr << "history_bench: " << vantory::util::json::to_text(count.error()).value() << "\n";
    return 1;
  }
  std::cout << "count visits:     " << clock.seconds() << " s (" << *count << " visits)\n";

  clock.restart();
  auto [tx, rx] = vantory::runtime::Channel<bh::HistoryResult>::bounded(stream_capacity);
  auto reader = vantory::runtime::spawn([profile, tx = std::move(tx)](std::stop_token stop) mutable {
    return bh::collect_history(profile, std::move(tx), stop);
  });
  std::uint64_t entries = 0, errors = 0, url_bytes = 0;
  while (auto item = rx.recv()) {
    if (*item) {
      ++entries;
      url_bytes += (*item)->url.href().size();
    } else {
      ++errors;
    }
  }
  const auto outcome = reader.join().value();
  const double read_seconds = clock.seconds();
  if (!outcome) {
    std::cerr << "history_bench: " << vantory::util::json::to_text(outcome.error()).value() << "\n";
    return 1;
  }
  std::cout << "read visits:      " << read_seconds << " s (" << entries << " entries, " << errors << " entry errors, "
            << static_cast<double>(entries) / read_seconds << " visits/s, " << url_bytes / entries
            << " bytes per address)\n";
  std::cout << "peak memory:      " << vantory::bench::peak_rss_mib() << " MiB (ru_maxrss)\n";
  return 0;
}
