// Paired runs: the project's work and anchor programs' same work, timed one
// after the other in fresh child processes, so that each figure comes with
// its own peak memory and all are measured under the same load.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace vantory::bench {

struct ChildRun {
  double seconds = 0;   // wall-clock time of the work (of the child, fork to exit, for a program)
  double peak_mib = 0;  // the child's peak resident memory
  bool ok = false;      // exited with status 0
};

inline ChildRun finish(pid_t child, std::chrono::steady_clock::time_point start) {
  int status = 0;
  rusage usage{};
  ChildRun run;
  if (::wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs `work` in a child process, which leaves without tidying up (as a
// program that is done would). `work` returns the seconds its measured part
// took, or a negative number when it failed.
inline ChildRun run_in_child(const std::function<double()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(pipe_fds[0]);
    const double seconds = work();
    std::fflush(nullptr);
    const bool written = ::write(pipe_fds[1], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    ::_exit(seconds >= 0 && written ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  double seconds = -1;
  const bool read_back = ::read(pipe_fds[0], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
  ::close(pipe_fds[0]);
  ChildRun run = finish(child, start);
  run.ok = run.ok && read_back && seconds >= 0;
  run.seconds = seconds;
  return run;
}

// Runs a program with its standard output thrown away, or kept in `output`
// when one is given.
inline ChildRun run_program(const std::vector<std::string>& argv, const std::string& input = "",
                            std::string* output = nullptr) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipe_fds[2] = {-1, -1};
  if (output && ::pipe(pipe_fds) != 0) return {};
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    if (output) {
      ::close(pipe_fds[0]);
      ::dup2(pipe_fds[1], STDOUT_FILENO);
    } else {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
    }
    if (!input.empty()) {
      const int in = ::open(input.c_str(), O_RDONLY);
      if (in < 0) ::_exit(127);
      ::dup2(in, STDIN_FILENO);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (output) {
    ::close(pipe_fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output->append(buffer, buffer + n);
    ::close(pipe_fds[0]);
  }
  return finish(child, start);
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// An anchor program doing the same work as ours, run in every pair.
struct Anchor {
  std::string name;
  std::function<ChildRun()> run;
};

struct PairedFigures {
  std::vector<double> ours;
  std::vector<std::vector<double>> anchor, ratio;  // per anchor, per pair
  double ours_peak_mib = 0;
  std::vector<double> anchor_peak_mib;
};

// `pairs` paired runs, the anchors first in each; prints every pair and the
// medians, with ours' ratio to each anchor.
inline PairedFigures run_pairs(int pairs, const std::function<ChildRun()>& ours, const char* ours_name,
                               const std::vector<Anchor>& anchors) {
  PairedFigures f;
  f.anchor.resize(anchors.size());
  f.ratio.resize(anchors.size());
  f.anchor_peak_mib.resize(anchors.size());
  for (int i = 0; i < pairs; ++i) {
    std::vector<ChildRun> a;
    for (const Anchor& anchor : anchors) a.push_back(anchor.run());
    const ChildRun o = ours();
    for (std::size_t k = 0; k < anchors.size(); ++k) {
      if (!a[k].ok || !o.ok) {
        std::fprintf(stderr, "pair %d failed (%s %s, %s %s)\n", i + 1, ours_name, o.ok ? "ok" : "failed",
                     anchors[k].name.c_str(), a[k].ok ? "ok" : "failed");
        std::exit(1);
      }
    }
    f.ours.push_back(o.seconds);
    f.ours_peak_mib = std::max(f.ours_peak_mib, o.peak_mib);
    std::printf("  pair %d: %s %.3f s (%.1f MiB)", i + 1, ours_name, o.seconds, o.peak_mib);
    for (std::size_t k = 0; k < anchors.size(); ++k) {
      f.anchor[k].push_back(a[k].seconds);
      f.ratio[k].push_back(o.seconds / a[k].seconds);
      f.anchor_peak_mib[k] = std::max(f.anchor_peak_mib[k], a[k].peak_mib);
      std::printf(", %s %.3f s (%.1f MiB, ratio %.2f)", anchors[k].name.c_str(), a[k].seconds, a[k].peak_mib,
                  o.seconds / a[k].seconds);
    }
    std::printf("\n");
  }
  std::printf("median of %d pairs: %s %.3f s, peak RSS %.1f MiB\n", pairs, ours_name, median(f.ours), f.ours_peak_mib);
  for (std::size_t k = 0; k < anchors.size(); ++k) {
    std::printf("  %s %.3f s, peak RSS %.1f MiB: ratio %.2f (best pair %.2f)\n", anchors[k].name.c_str(),
                median(f.anchor[k]), f.anchor_peak_mib[k], median(f.ratio[k]),
                *std::min_element(f.ratio[k].begin(), f.ratio[k].end()));
  }
  return f;
}

}  // namespace vantory::bench
