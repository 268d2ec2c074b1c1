// The program: the application on the desktop.
#include <cstdio>
#include <cstdlib>

#include "vantory/app/run.h"
#include "vantory/runtime/signals.h"

int main(int argc, char** argv) {
  // A write to a closed socket must fail, not end the process.
  vantory::runtime::ignore_sigpipe();
  const int status = vantory::app::run(argc, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  // Command bodies may still run on their threads: no static destructors.
  std::quick_exit(status);
}
