// The program: the application on the desktop.
#include <cstdio>
#include <cstdlib>

#include "vantory/app/run.h"
#include "vantory/runtime/signals.h"
#include "vantory/util/log.h"

int main(int argc, char** argv) {
  // A write to a closed socket must fail, not end the process.
  if (const std::error_code failed = vantory::runtime::ignore_sigpipe()) {
    vantory::util::log::error("SIGPIPE could not be ignored: " + failed.message());
    return EXIT_FAILURE;
  }
  const int status = vantory::app::run(argc, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  // Command bodies may still run on their threads: no static destructors.
  std::quick_exit(status);
}
