// Reads a KeePassXC export (see gen_keepassxc_export.py) through
// ExportFile::parse, draining the row queue as the collect stage does, and
// through a whole discovery run, and prints rows per second of each; beside
// them, the time `wc -l` needs for the same file, so the ratio to a plain
// line count can be read off one run.
//
//   export_bench <export.csv> [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "rate_reporter.h"
#include "vantory/core/discover.h"
#include "vantory/password_manager/export_file.h"
#include "vantory/password_manager/parse_run.h"

namespace pm = vantory::password_manager;

namespace {

struct Drained {
  std::int64_t slices = 0;
  std::int64_t errors = 0;
};

Drained read_all(const pm::ExportFile& file) {
  auto run = file.parse(false);
  Drained out;
  while (auto row = run.rows.recv()) ++(*row ? out.slices : out.errors);
  auto joined = run.join();
  if (!joined || !*joined) throw std::runtime_error("the export could not be read");
  return out;
}

// The best of a few runs of `wc -l`, in seconds.
double time_wc(const std::string& path) {
  const std::string command = "wc -l < '" + path + "' > /dev/null";
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("wc -l failed");
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Discovers the export's accounts, as the discover command would.
std::size_t discover_all(const pm::ExportFile& file,
                         const std::shared_ptr<const vantory::core::ServiceRegistry>& registry) {
  namespace core = vantory::core;
  std::vector<core::BootstrappedDataSource> sources{
      {core::DataSource{core::data_source::password_manager::Config{file, false}}, 1}};
  auto result = core::discover_online_accounts(std::move(sources), {}, core::ProgressSender{}, registry);
  if (!result) throw std::runtime_error("the discovery failed");
  return result->slice_metas.size() + result->element_errors.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::cerr << "usage: export_bench <export.csv> [benchmark flags]\n";
    return 2;
  }
  const std::string path = argv[1];
  const auto file = pm::ExportFile::detect(path);
  if (!file || file->format != pm::ExportFormat::keepass_xc) {
    std::cerr << path << " is not a KeePassXC export\n";
    return 1;
  }
  const auto counted = file->count_elements();
  const Drained rows = read_all(*file);
  std::cout << path << ": " << rows.slices + rows.errors << " rows (" << rows.slices << " slices, " << rows.errors
            << " row errors), estimate " << counted.value() << "\n";

  // Rows per second of wall-clock time, reader and consumer together.
  benchmark::RegisterBenchmark("export_parse",
                               [&](benchmark::State& state) {
                                 std::int64_t delivered = 0;
                                 for (auto _ : state) {
                                   const Drained d = read_all(*file);
                                   delivered += d.slices + d.errors;
                                 }
                                 state.SetItemsProcessed(delivered);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();  // the reading runs on its own thread

  const auto registry =
      vantory::core::load_service_registry(vantory::core::embedded_service_registry_document()).value();
  benchmark::RegisterBenchmark("export_discovery",
                               [&](benchmark::State& state) {
                                 std::int64_t delivered = 0;
                                 for (auto _ : state)
                                   delivered += static_cast<std::int64_t>(discover_all(*file, registry));
                                 state.SetItemsProcessed(delivered);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  argv[1] = argv[0];
  int bench_argc = argc - 1;
  benchmark::Initialize(&bench_argc, argv + 1);
  vantory::bench::RateReporter reporter(isatty(STDOUT_FILENO) != 0);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double wc = time_wc(path);
  const auto parse = reporter.figures("export_parse");
  const auto discovery = reporter.figures("export_discovery");
  std::cout << "ExportFile::parse: " << static_cast<long long>(parse.rate) << " rows/s (" << parse.seconds * 1e3
            << " ms per read)\n";
  std::cout << "whole discovery: " << static_cast<long long>(discovery.rate) << " rows/s (" << discovery.seconds * 1e3
            << " ms per run)\n";
  std::cout << "wc -l on the same file: " << wc * 1e3 << " ms\n";
  if (wc > 0) {
    std::cout << "ratio parse / wc -l: " << parse.seconds / wc << ", discovery / wc -l: " << discovery.seconds / wc
              << "\n";
  }
  return 0;
}
