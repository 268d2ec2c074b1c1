#include "driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "vantory/util/json/parse.h"
#include "watchdog.h"

namespace vantory::app::testing {

namespace fs = std::filesystem;

namespace {

// Sanitizer builds run slower; a driver that says nothing for this long is
// stuck.
constexpr int read_timeout_ms = 60'000;
// A driver whose input has ended still waits for what it started (a
// discovery runs to its end); one that takes longer than this is stuck.
constexpr int end_timeout_ms = 60'000;

bool is_last_line(const Value& line) {
  const Value* kind = line.find("kind");
  if (kind == nullptr || !kind->is_string()) return false;
  const std::string& k = kind->as_string();
  return k == "answer" || k == "unanswered" || k == "done" || k == "error";
}

// Every driver is a program of its own that reads the whole service
// registry at start-up, several times slower under the sanitizers. A test
// that starts many (one per case) gets a test's time for each of them.
void allow_time_for_another_driver() {
  static std::string counted_test;
  static int drivers = 0;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
  if (name != counted_test) {
    counted_test = name;
    drivers = 0;
  }
  ++drivers;
  vantory::testing::set_test_time_limit(vantory::testing::default_test_time_limit() * (drivers + 1));
}

// Reaps `pid` with its wait status if it ends within `timeout_ms`.
std::optional<int> reap_within(pid_t pid, int timeout_ms) {
  int status = 0;
  // Through syscall(): glibc 2.36's <sys/pidfd.h> does not declare its
  // functions extern "C".
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (ended < 0) {
    // Without a descriptor to watch the wait has no bound; the pipes are
    // closed already, so only a driver stuck on its own waits for ever.
    ::waitpid(pid, &status, 0);
    return status;
  }
  namespace chrono = std::chrono;
  const auto deadline = chrono::steady_clock::now() + chrono::milliseconds(timeout_ms);
  int ready = 0;
  do {
    const auto left = chrono::duration_cast<chrono::milliseconds>(deadline - chrono::steady_clock::now()).count();
    pollfd p{ended, POLLIN, 0};
    ready = ::poll(&p, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
  } while (ready < 0 && errno == EINTR);
  ::close(ended);
  if (ready <= 0) return std::nullopt;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Value json(std::string_view text) {
  auto v = util::json::parse(text);
  if (!v) {
    ADD_FAILURE() << "bad JSON in test: " << v.error().to_string();
    return Value();
  }
  return std::move(v).value();
}

Driver::Driver(const fs::path& home, DriverOptions options) : home_(home) {
  allow_time_for_another_driver();
  const fs::path bin = home_ / "bin";
  fs::create_directories(bin);
  if (options.launcher) {
    const fs::path launcher = bin / "xdg-open";
    write_file(launcher, "#!/bin/sh\nprintf '%s %s\\n' \"${0##*/}\" \"$*\" >> \"$HOME/launches.log\"\n");
    fs::permissions(launcher, fs::perms::owner_all);
  }

  std::vector<std::string> env{"HOME=" + home_.string(), "PATH=" + bin.string()};
  for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(pass)) env.push_back(std::string(pass) + "=" + v);
  }
  for (const auto& [key, value] : options.env) env.push_back(key + "=" + value);
  std::vector<std::string> argv{VANTORY_APP_DRIVER};
  argv.insert(argv.end(), options.args.begin(), options.args.end());

  int in_pipe[2], out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  const std::string err = (home_ / "driver.stderr").string();
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<char*> c_argv, c_env;
  for (auto& a : argv) c_argv.push_back(a.data());
  c_argv.push_back(nullptr);
  for (auto& e : env) c_env.push_back(e.data());
  c_env.push_back(nullptr);
  const int spawned = ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, c_argv.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
  if (spawned != 0) throw std::runtime_error("cannot start the driver");

  while (auto line = read_line()) {
    const Value* kind = line->find("kind");
    if (kind && kind->is_string() && kind->as_string() == "ready") {
      ready_ = true;
      break;
    }
    startup_.push_back(std::move(*line));
  }
}

Driver::~Driver() {
  if (pid_ > 0) {
    if (finish() != 0) ADD_FAILURE() << "the driver ended badly: " << stderr_text();
  }
}

void Driver::write_line(const Value& input) {
  std::string text = input.dump() + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(to_child_, p, left);
    if (n <= 0) {
      ADD_FAILURE() << "the driver does not read";
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::optional<Value> Driver::read_line() {
  // Only what arrived since the last look is searched: an answer line may
  // be tens of megabytes.
  std::size_t searched = 0;
  std::vector<char> chunk(std::size_t{1} << 16);
  for (;;) {
    if (const auto nl = buffer_.find('\n', searched); nl != std::string::npos) {
      std::string text = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return json(text);
    }
    searched = buffer_.size();
    pollfd p{from_child_, POLLIN, 0};
    const int ready = ::poll(&p, 1, read_timeout_ms);
    if (ready <= 0) {
      ADD_FAILURE() << "the driver said nothing for " << read_timeout_ms << " ms";
      return std::nullopt;
    }
    const ssize_t n = ::read(from_child_, chunk.data(), chunk.size());
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk.data(), static_cast<std::size_t>(n));
  }
}

std::vector<Value> Driver::send(const Value& input) {
  write_line(input);
  std::vector<Value> lines;
  while (auto line = read_line()) {
    const bool last = is_last_line(*line);
    lines.push_back(std::move(*line));
    if (last) break;
  }
  return lines;
}

std::vector<Value> Driver::call(std::string_view window, std::string_view command, Value args) {
  Value input = Value::object();
  input.add("window", Value(window));
  input.add("command", Value(command));
  input.add("args", std::move(args));
  return send(input);
}

Value Driver::answer(std::string_view window, std::string_view command, Value args) {
  auto lines = call(window, command, std::move(args));
  if (lines.empty()) return Value();
  return lines.back();
}

void Driver::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  ::close(to_child_);
  ::close(from_child_);
}

int Driver::finish() {
  if (pid_ <= 0) return -1;
  // Its output is closed too, before the wait: a test that stopped reading
  // in the middle of an answer would otherwise leave the driver blocked on
  // a full pipe for ever. It ignores SIGPIPE, so its writes fail and it ends
  // as at any end of its input.
  ::close(to_child_);
  ::close(from_child_);
  std::optional<int> status = reap_within(pid_, end_timeout_ms);
  if (!status) {
    ADD_FAILURE() << "the driver did not end within " << end_timeout_ms << " ms of the end of its input: killed";
    ::kill(pid_, SIGKILL);
    status = 0;
    ::waitpid(pid_, &*status, 0);
  }
  pid_ = -1;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

std::string Driver::stderr_text() const { return read_file(home_ / "driver.stderr"); }

Value answer_line(bool ok, Value value) {
  Value v = Value::object();
  v.add("kind", Value("answer"));
  v.add("ok", Value(ok));
  v.add("value", std::move(value));
  return v;
}

std::vector<Value> of_kind(const std::vector<Value>& lines, std::string_view kind) {
  std::vector<Value> out;
  for (const Value& line : lines) {
    const Value* k = line.find("kind");
    if (k && k->is_string() && k->as_string() == kind) out.push_back(line);
  }
  return out;
}

}  // namespace vantory::app::testing
