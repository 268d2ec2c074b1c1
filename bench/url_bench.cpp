// Parses a list of web addresses (one per line; see gen_urls.py) and prints
// how many URLs per second vantory_url parses. url_bench.sh runs the same list
// through Node's URL for comparison.
//
//   url_bench <url-list> [Google Benchmark flags]
//   url_bench <url-list> rate [seconds]   one figure measured the way
//                           url_bench_node.mjs measures Node's (warm-up
//                           rounds, then whole rounds for about that long,
//                           default 1), for runs paired with it
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "rate_reporter.h"
#include "vantory/url/url.h"

namespace {

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// new URL(text).href over the list, as the Node side does: three rounds
// of warm-up, then whole rounds until `seconds` have passed.
int rate(const std::vector<std::string>& urls, double seconds) {
  std::size_t sink = 0;
  auto round = [&] {
    for (const auto& text : urls) {
      auto url = vantory::url::Url::parse(text);
      if (url) sink += url->href().size();
    }
  };
  for (int i = 0; i < 3; ++i) round();
  const auto start = std::chrono::steady_clock::now();
  std::size_t rounds = 0;
  double elapsed = 0;
  do {
    round();
    ++rounds;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < seconds);
  benchmark::DoNotOptimize(sink);
  std::cout << "vantory_url parse: " << static_cast<long long>(static_cast<double>(rounds * urls.size()) / elapsed)
            << " URLs/s (peak memory " << vantory::bench::peak_rss_mib() << " MiB)\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::cerr << "usage: url_bench <url-list> [benchmark flags]\n";
    return 2;
  }
  const std::vector<std::string> urls = read_lines(argv[1]);
  std::size_t failures = 0;
  for (const auto& url : urls) failures += vantory::url::Url::parse(url).has_value() ? 0 : 1;
  if (argc > 2 && std::string(argv[2]) == "rate") return rate(urls, argc > 3 ? std::atof(argv[3]) : 1.0);
  std::cout << urls.size() << " URLs from " << argv[1] << ", " << failures << " fail to parse\n";

  // Parse each address and read its href, as Node's side does.
  benchmark::RegisterBenchmark("parse", [&](benchmark::State& state) {
    std::size_t sink = 0;
    for (auto _ : state) {
      for (const auto& text : urls) {
        auto url = vantory::url::Url::parse(text);
        if (url) sink += url->href().size();
      }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls.size()));
  })->Unit(benchmark::kMillisecond);

  // Parse and take the components a history reader looks at.
  benchmark::RegisterBenchmark("parse_and_read_components", [&](benchmark::State& state) {
    std::size_t sink = 0;
    for (auto _ : state) {
      for (const auto& text : urls) {
        auto url = vantory::url::Url::parse(text);
        if (!url) continue;
        sink += url->hostname().size() + url->pathname().size() + url->search().size() +
                static_cast<std::size_t>(url->host_kind());
      }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls.size()));
  })->Unit(benchmark::kMillisecond);

  argv[1] = argv[0];
  int bench_argc = argc - 1;
  benchmark::Initialize(&bench_argc, argv + 1);
  vantory::bench::RateReporter reporter(isatty(STDOUT_FILENO) != 0);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& f : reporter.figures()) {
    std::cout << "vantory_url " << f.name << ": " << static_cast<long long>(f.rate) << " URLs/s\n";
  }
  std::cout << "vantory_url peak memory: " << vantory::bench::peak_rss_mib() << " MiB\n";
  return 0;
}
