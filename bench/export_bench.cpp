// Reads a KeePassXC export (see gen_keepassxc_export.py) through
// ExportFile::parse, draining the row queue as the collect stage does, and
// through a whole discovery run, and prints rows per second of each; beside
// them, the same span of the anchor programs over the same file (`wc -l`,
// Python's csv.reader, the sqlite3 tool's CSV .import): their work alone,
// without their start-up, so the ratios can be read off one run.
//
//   export_bench <export.csv> [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "export_anchors.h"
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

// The best of five runs of an anchor, in seconds.
double best_run(const vantory::bench::Anchor& anchor) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const vantory::bench::ChildRun run = anchor.run();
    if (!run.ok) throw std::runtime_error(anchor.name + " failed");
    best = std::min(best, run.seconds);
  }
  return best;
}

// Each anchor's work on the file alone, in seconds: its best run over the
// file less its best over the file's header line alone (the program's
// start-up, which the in-process figures do not hold either).
std::vector<double> anchor_work(const std::string& path) {
  const std::string header = path + ".header-only.csv";
  {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::ofstream(header) << line << "\n";
  }
  std::vector<double> work;
  const auto on_file = vantory::bench::export_anchors(path);
  const auto on_header = vantory::bench::export_anchors(header);
  for (std::size_t i = 0; i < on_file.size(); ++i) {
    work.push_back(std::max(0.0, best_run(on_file[i]) - best_run(on_header[i])));
  }
  std::filesystem::remove(header);
  return work;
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

  const auto parse = reporter.figures("export_parse");
  const auto discovery = reporter.figures("export_discovery");
  std::cout << "ExportFile::parse: " << static_cast<long long>(parse.rate) << " rows/s (" << parse.seconds * 1e3
            << " ms per read)\n";
  std::cout << "whole discovery: " << static_cast<long long>(discovery.rate) << " rows/s (" << discovery.seconds * 1e3
            << " ms per run)\n";
  std::cout << "anchors on the same file, their work alone (best of 5 over the file less best of 5 over its header "
               "line):\n";
  const auto anchors = vantory::bench::export_anchors(path);
  const std::vector<double> work = anchor_work(path);
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    std::cout << "  " << anchors[i].name << ": " << work[i] * 1e3 << " ms";
    if (work[i] > 0) {
      std::cout << "; ratio parse / it: " << parse.seconds / work[i]
                << ", discovery / it: " << discovery.seconds / work[i];
    }
    std::cout << "\n";
  }
  return 0;
}
