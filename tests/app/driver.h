// Runs the application's test driver (tests/tools/app_driver.h) as a child
// process in a private data directory and talks to it line by line.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "vantory/util/json/value.h"

namespace vantory::util::json {
// Test failures show values as their JSON text.
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.dump(); }
}  // namespace vantory::util::json

namespace vantory::app::testing {

using util::json::Value;

using ::vantory::testing::TempDir;

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Parses JSON text; fails the test on malformed text.
Value json(std::string_view text);

// A settings file as the application writes it: its data in the current
// version's envelope.
inline std::string settings_file_text(const Value& data) { return R"({"version":"v1","data":)" + data.dump() + "}"; }

struct DriverOptions {
  // The whole environment besides HOME (the home directory) and PATH (the
  // directory of fake launchers); the sanitizers' options pass through.
  std::map<std::string, std::string> env;
  std::vector<std::string> args;
  // A fake "xdg-open" that logs its calls (see launch_log); without it no
  // launcher can be started.
  bool launcher = true;
};

class Driver {
 public:
  // Starts the driver with HOME at `home` and reads up to its "ready" line
  // (or to its end, when start-up fails).
  Driver(const std::filesystem::path& home, DriverOptions options = {});
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // The data directory of this home.
  std::filesystem::path data_dir() const { return home_ / ".local/share/app.vantory"; }
  // What start-up wrote before "ready".
  const std::vector<Value>& startup() const { return startup_; }
  bool ready() const { return ready_; }
  // The file of fake launchers' calls: one line "launcher address" each.
  std::filesystem::path launch_log() const { return home_ / "launches.log"; }

  // Sends one input line and returns every output line up to and including
  // its last ("answer", "unanswered" or "done").
  std::vector<Value> send(const Value& input);
  // A call from a window's page; the lines it caused, the answer last.
  std::vector<Value> call(std::string_view window, std::string_view command, Value args = Value::object());
  // Only the answer's {"kind":"answer","ok":…,"value":…} line.
  Value answer(std::string_view window, std::string_view command, Value args = Value::object());

  // Writes a line without waiting for anything; reads one output line.
  void write_line(const Value& input);
  std::optional<Value> read_line();

  void kill();
  // Closes standard input and stops reading (what the driver still writes
  // is lost), waits for the end; the exit status. A driver that does not end
  // within a minute is killed, and the test fails.
  int finish();
  std::string stderr_text() const;

 private:
  std::filesystem::path home_;
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
  std::vector<Value> startup_;
  bool ready_ = false;
};

// Builds a call's answer line as the driver writes it.
Value answer_line(bool ok, Value value);
// The lines of `lines` of this kind.
std::vector<Value> of_kind(const std::vector<Value>& lines, std::string_view kind);

}  // namespace vantory::app::testing
