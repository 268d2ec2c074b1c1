// The detached start of a web address by the desktop's default handler.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "vantory/shell/shell.h"

extern char** environ;

namespace vantory::shell {

namespace {

bool under_wsl() {
  std::ifstream release("/proc/sys/kernel/osrelease");
  std::string text;
  std::getline(release, text);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("microsoft") != std::string::npos;
}

// Starts the launcher without waiting for it. A thread of its own collects
// its exit status, so no finished launcher lingers as a zombie.
int start(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (error != 0) return error;
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

}  // namespace

util::Result<void, std::string> open_detached(const std::string& address) {
  std::vector<std::vector<std::string>> launchers;
  if (under_wsl()) launchers.push_back({"wslview", address});
  launchers.push_back({"xdg-open", address});
  launchers.push_back({"gio", "open", address});
  launchers.push_back({"gnome-open", address});
  launchers.push_back({"kde-open", address});
  std::string last_error;
  for (const auto& argv : launchers) {
    const int error = start(argv);
    if (error == 0) return {};
    last_error = argv[0] + ": " + std::error_code(error, std::generic_category()).message();
  }
  return util::Err{last_error};
}

}  // namespace vantory::shell
