// The anchor programs of a KeePassXC export's reading: each reads the same
// file as the discovery, as a program of its own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "paired_run.h"

namespace vantory::bench {

// The interpreter `python3` starts, found once: a wrapper on the PATH (a
// version manager's) would otherwise be timed in every run.
inline std::string python_interpreter() {
  static const std::string found = [] {
    std::string path;
    if (FILE* p = ::popen("python3 -c 'import sys; print(sys.executable)'", "r")) {
      char buffer[4096];
      while (std::fgets(buffer, sizeof buffer, p)) path += buffer;
      ::pclose(p);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    return path.empty() ? std::string("python3") : path;
  }();
  return found;
}

inline std::vector<Anchor> export_anchors(const std::string& file) {
  return {
      {"wc -l",
       [file] {
         return run_program({"wc", "-l"}, file);
       }},
      // The records as a CSV reader splits them, quoted line breaks and all.
      {"Python csv.reader",
       [file] {
         return run_program({python_interpreter(), "-c",
                             "import csv, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                             "    sum(1 for _ in csv.reader(f))",
                             file});
       }},
      {"sqlite3 .import",
       [file] {
         return run_program({"sqlite3", "-csv", ":memory:", ".import \"" + file + "\" export"});
       }},
  };
}

}  // namespace vantory::bench
