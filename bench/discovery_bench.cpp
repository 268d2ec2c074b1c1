// Whole discovery runs over one source, each a program of its own (this one,
// `process`), paired with anchor programs doing the same reading in the same
// run, whole processes both:
//
//   discovery_bench history <home dir> [pairs]   a generated Chromium profile
//                       (gen_chromium_profile) vs the sqlite3 command-line
//                       tool printing the same join to /dev/null
//   discovery_bench export <export.csv> [pairs]  a KeePassXC export
//                       (gen_keepassxc_export.py) vs `wc -l`, Python's
//                       csv.reader and the sqlite3 tool's CSV .import into
//                       an in-memory database
//   discovery_bench stages history|export <path> one run in this process,
//                       with the time from each stage's first event to the
//                       next stage's
//   discovery_bench scaling [--runs N] <home dir>...
//                       N history runs per profile (1), the profiles taking
//                       turns: median time, peak memory and memory per visit
//   discovery_bench process history|export <path> one discovery as a program
//                       that starts, loads the registry, discovers and ends;
//                       prints the seconds of its discovery call
//
// Prints figures and never judges them. Pin it to a few CPUs (taskset) on a
// shared machine; history_bench.sh and export_bench.sh do.
// VANTORY_BENCH_APP_MALLOC=1 gives every run the allocator settings the
// application starts with (util::limit_retained_memory); without them the
// allocator raises its mapping threshold to the largest block freed so far,
// and peak memory depends on the order in which large blocks come and go.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "export_anchors.h"
#include "paired_run.h"
#include "vantory/browser_history/listing.h"
#include "vantory/core/discover.h"
#include "vantory/password_manager/export_file.h"
#include "vantory/util/free_memory.h"

using namespace vantory;
namespace fs = std::filesystem;

namespace {

// The join the history reader runs, as the command-line tool takes it.
constexpr const char* history_join =
    "SELECT urls.url, visits.visit_time, urls.id FROM urls JOIN visits ON urls.id = visits.url;";

struct Outcome {
  std::size_t slices = 0, unmatched = 0, accounts = 0, element_errors = 0, collect_errors = 0;
};

std::vector<core::BootstrappedDataSource> history_source(const fs::path& home) {
  ::setenv("HOME", home.c_str(), 1);
  const auto profiles = browser_history::get_profiles(browser_history::Browser::chromium);
  if (!profiles || profiles->empty()) {
    std::fprintf(stderr, "discovery_bench: no Chromium profile under %s\n", home.c_str());
    std::exit(1);
  }
  return {{core::DataSource{core::data_source::browser_history::Config{*profiles}}, 1}};
}

std::vector<core::BootstrappedDataSource> export_source(const fs::path& file) {
  const auto detected = password_manager::ExportFile::detect(file);
  if (!detected) {
    std::fprintf(stderr, "discovery_bench: %s is no export\n", file.c_str());
    std::exit(1);
  }
  return {{core::DataSource{core::data_source::password_manager::Config{*detected, false}}, 1}};
}

std::vector<core::BootstrappedDataSource> sources_of(const std::string& kind, const fs::path& path) {
  return kind == "history" ? history_source(path) : export_source(path);
}

// One discovery as the application's command runs it, with the registry
// loaded before (the program loads it once, at start-up) and progress
// drained by a thread of its own. `seconds` gets the time from the call to
// its return; `stage_start` when each stage sent its first event.
std::optional<Outcome> discover(std::vector<core::BootstrappedDataSource> sources, double* seconds = nullptr,
                                std::array<double, core::task_type_names.size()>* stage_start = nullptr) {
  auto registry = core::load_service_registry(core::embedded_service_registry_document());
  if (!registry) return std::nullopt;
  const bench::Stopwatch clock;
  auto [tx, rx] = runtime::Channel<core::ProgressEvent>::bounded(20);
  std::thread progress([&, rx = std::move(rx)]() mutable {
    int last = -1;
    while (auto e = rx.recv()) {
      if (stage_start && static_cast<int>(e->task_type) != last) {
        last = static_cast<int>(e->task_type);
        (*stage_start)[static_cast<std::size_t>(last)] = clock.seconds();
      }
    }
  });
  // VANTORY_BENCH_NO_PROGRESS: nobody listens, to see what the progress costs.
  if (std::getenv("VANTORY_BENCH_NO_PROGRESS")) tx = core::ProgressSender{};
  auto result = core::discover_online_accounts(std::move(sources), {}, std::move(tx), *registry);
  progress.join();
  if (seconds) *seconds = clock.seconds();
  if (!result) return std::nullopt;
  return Outcome{result->slice_metas.size(), result->unmatched_slices.size(), result->accounts.size(),
                 result->element_errors.size(), result->collect_errors.size()};
}

// The parent never discovers itself: a child forked after the runtime's
// worker threads started would have none of them.
bench::ChildRun discovery_in_child(const std::function<std::vector<core::BootstrappedDataSource>()>& sources,
                                   bool report = false) {
  return bench::run_in_child([&] {
    double seconds = 0;
    const auto outcome = discover(sources(), &seconds);
    if (outcome && report) {
      std::printf("  %zu slices, %zu accounts, %zu unmatched, %zu element errors, %zu source errors\n", outcome->slices,
                  outcome->accounts, outcome->unmatched, outcome->element_errors, outcome->collect_errors);
    }
    return outcome ? seconds : -1.0;
  });
}

// A child that loads the registry and discovers nothing: what every run
// holds before its first slice.
double baseline_mib() {
  return bench::run_in_child([] { return discover({}) ? 0.0 : -1.0; }).peak_mib;
}

fs::path history_database(const fs::path& home) { return home / ".config/chromium/Default/History"; }

std::uint64_t count_visits(const fs::path& database) {
  sqlite3* db = nullptr;
  std::uint64_t n = 0;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM visits", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      n = static_cast<std::uint64_t>(sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

int stages(const std::string& kind, const fs::path& path) {
  auto sources = sources_of(kind, path);
  std::array<double, core::task_type_names.size()> stage_start{};
  double seconds = 0;
  const auto outcome = discover(std::move(sources), &seconds, &stage_start);
  if (!outcome) return 1;
  std::printf("discovery: %.3f s (%zu slices, %zu accounts, %zu unmatched, %zu element errors, %zu source errors)\n",
              seconds, outcome->slices, outcome->accounts, outcome->unmatched, outcome->element_errors,
              outcome->collect_errors);
  for (std::size_t i = 0; i < stage_start.size(); ++i) {
    const double end = i + 1 < stage_start.size() ? stage_start[i + 1] : seconds;
    std::printf("  %-36s %.3f s\n", std::string(core::task_type_names[i]).c_str(), end - stage_start[i]);
  }
  std::printf("peak memory: %.1f MiB\n", bench::peak_rss_mib());
  return 0;
}

// One discovery in this process, which then ends as a program that is done.
int process(const std::string& kind, const fs::path& path) {
  double seconds = 0;
  if (!discover(sources_of(kind, path), &seconds)) return 1;
  std::printf("%.6f\n", seconds);
  std::fflush(nullptr);
  ::_exit(0);
}

// The anchors read the same file or database as the discovery, each a
// program of its own.
std::vector<bench::Anchor> anchors_of(const std::string& kind, const fs::path& path) {
  if (kind == "history") {
    return {{"sqlite3", [database = history_database(path).string()] {
               return bench::run_program({"sqlite3", "-readonly", database, history_join});
             }}};
  }
  return bench::export_anchors(path.string());
}

int paired(const std::string& kind, const fs::path& path, int pairs) {
  std::printf("%s %s:\n", kind.c_str(), path.c_str());
  // A first run, not timed: the file in the page cache, the counts shown.
  if (!discovery_in_child([&] { return sources_of(kind, path); }, true).ok) return 1;
  // Ours is this program's `process` mode: a whole process, as the anchors'.
  std::vector<double> calls;
  const auto ours = [&] {
    std::string output;
    bench::ChildRun run = bench::run_program({"/proc/self/exe", "process", kind, path.string()}, "", &output);
    run.ok = run.ok && !output.empty();
    if (run.ok) calls.push_back(std::atof(output.c_str()));
    return run;
  };
  bench::run_pairs(pairs, ours, "discovery process", anchors_of(kind, path));
  std::printf("the discovery call alone, inside its process: median %.3f s\n", bench::median(calls));
  std::printf("peak RSS of a run that discovers nothing (registry, threads): %.1f MiB\n", baseline_mib());
  return 0;
}

// Each profile `runs` times, the profiles taking turns so that a change in
// the machine's load falls on all of them alike; medians.
int scaling(int runs, const std::vector<fs::path>& homes) {
  const double baseline = baseline_mib();
  std::printf("baseline (a run that discovers nothing): %.1f MiB; medians of %d runs\n", baseline, runs);
  std::vector<std::uint64_t> visits;
  for (const fs::path& home : homes) visits.push_back(count_visits(history_database(home)));
  std::vector<std::vector<double>> seconds(homes.size()), peaks(homes.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t i = 0; i < homes.size(); ++i) {
      const bench::ChildRun child = discovery_in_child([&] { return history_source(homes[i]); });
      if (!child.ok || visits[i] == 0) return 1;
      seconds[i].push_back(child.seconds);
      peaks[i].push_back(child.peak_mib);
    }
  }
  std::printf("%10s %9s %12s %11s %14s %16s\n", "visits", "time s", "us / visit", "peak MiB", "bytes / visit",
              "above baseline");
  for (std::size_t i = 0; i < homes.size(); ++i) {
    const double n = static_cast<double>(visits[i]);
    const double time = bench::median(seconds[i]);
    const double peak = bench::median(peaks[i]);
    std::printf("%10llu %9.3f %12.2f %11.1f %14.0f %16.0f\n", static_cast<unsigned long long>(visits[i]), time,
                time * 1e6 / n, peak, peak * 1024 * 1024 / n, (peak - baseline) * 1024 * 1024 / n);
  }
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: discovery_bench history <home dir> [pairs]\n"
               "       discovery_bench export <export.csv> [pairs]\n"
               "       discovery_bench stages history|export <path>\n"
               "       discovery_bench scaling [--runs N] <home dir>...\n"
               "       discovery_bench process history|export <path>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  // Before any thread or child: both inherit the settings.
  if (const char* app = std::getenv("VANTORY_BENCH_APP_MALLOC"); app && std::string(app) == "1") {
    util::limit_retained_memory();
  }
  const std::string mode = argv[1];
  if (mode == "history" || mode == "export") return paired(mode, argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
  if (mode == "stages" && argc == 4) return stages(argv[2], argv[3]);
  if (mode == "process" && argc == 4) return process(argv[2], argv[3]);
  if (mode == "scaling") {
    int runs = 1;
    int first = 2;
    if (std::string(argv[2]) == "--runs" && argc > 4) {
      runs = std::max(1, std::atoi(argv[3]));
      first = 4;
    }
    return scaling(runs, std::vector<fs::path>(argv + first, argv + argc));
  }
  return usage();
}
