// Reads a KeePassXC export (see gen_keepassxc_export.py) through
// ExportFile::parse, draining the row queue as the collect stage does, and
// prints rows per second; beside it, the time `wc -l` needs for the same
// file, so the ratio to a plain line count can be read off one run.
//
//   export_bench <export.csv> [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "vantory/password_manager/export_file.h"
#include "vantory/password_manager/export_file/parse_run.h"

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

class RateReporter : public benchmark::ConsoleReporter {
 public:
  explicit RateReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) rate_ = rate->second.value;
      seconds_per_read_ = run.GetAdjustedRealTime() / 1e3;  // the unit is milliseconds
    }
  }
  double rate() const { return rate_; }
  double seconds_per_read() const { return seconds_per_read_; }

 private:
  double rate_ = 0;
  double seconds_per_read_ = 0;
};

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
  benchmark::RegisterBenchmark("export_parse", [&](benchmark::State& state) {
    std::int64_t delivered = 0;
    for (auto _ : state) {
      const Drained d = read_all(*file);
      delivered += d.slices + d.errors;
    }
    state.SetItemsProcessed(delivered);
  })->Unit(benchmark::kMillisecond)->UseRealTime();  // the reading runs on its own thread

  argv[1] = argv[0];
  int bench_argc = argc - 1;
  benchmark::Initialize(&bench_argc, argv + 1);
  RateReporter reporter(isatty(STDOUT_FILENO) != 0);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double wc = time_wc(path);
  std::cout << "ExportFile::parse: " << static_cast<long long>(reporter.rate()) << " rows/s ("
            << reporter.seconds_per_read() * 1e3 << " ms per read)\n";
  std::cout << "wc -l on the same file: " << wc * 1e3 << " ms\n";
  if (wc > 0) std::cout << "ratio parse / wc -l: " << reporter.seconds_per_read() / wc << "\n";
  return 0;
}
