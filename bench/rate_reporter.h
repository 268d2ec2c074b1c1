// A Google Benchmark console reporter that also remembers each benchmark's
// items per second and real time, so a program can print them once more in
// an easily read line beside its baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace vantory::bench {

class RateReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    std::string name;
    double rate = 0;     // items per second
    double seconds = 0;  // real time of one iteration
  };

  explicit RateReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      Figures f{run.benchmark_name()};
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end()) f.rate = rate->second.value;
      f.seconds = run.GetAdjustedRealTime() * unit_seconds(run.time_unit);
      figures_.push_back(std::move(f));
    }
  }

  const std::vector<Figures>& figures() const { return figures_; }

  // The figures of the first benchmark whose name starts with `prefix`.
  Figures figures(const std::string& prefix) const {
    for (const Figures& f : figures_) {
      if (f.name.rfind(prefix, 0) == 0) return f;
    }
    return {};
  }

 private:
  static double unit_seconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      case benchmark::kSecond: return 1;
    }
    return 1;
  }
  std::vector<Figures> figures_;
};

}  // namespace vantory::bench
