// Real browsers write a history (headless, pages from a local server on
// 127.0.0.1); the library then lists their profiles and reads the visits.
// Skipped where the browser is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "fixture.h"
#include "vantory/browser_history/history.h"
#include "vantory/browser_history/listing.h"
#include "vantory/core/discover.h"
#include "vantory/util/json/mapping.h"
#include "watchdog.h"

extern char** environ;

namespace vantory::browser_history {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A browser starts, loads pages and exits within this.
constexpr auto real_browser_time_limit = std::chrono::minutes(3);
using Clock = std::chrono::steady_clock;
using testing::TestHome;

constexpr const char* chromium_binary = "/usr/lib/chromium/chromium";
constexpr const char* firefox_binary = "/usr/lib/firefox-esr/firefox-esr";
constexpr auto start_timeout = 30s;
constexpr auto visit_timeout = 90s;
constexpr auto exit_timeout = 30s;

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A child process in a process group of its own, output to a file; killed
// with its whole group when still running at the end.
class Process {
 public:
  Process(std::vector<std::string> argv, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, &attr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (running()) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  bool running() {
    if (pid_ <= 0 || exited_) return false;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) exited_ = true;
    return !exited_;
  }
  // Sends `signal` and waits for the process to end; false on time-out.
  bool stop(int signal, std::chrono::seconds timeout) {
    if (!running()) return true;
    ::kill(pid_, signal);
    const auto deadline = Clock::now() + timeout;
    while (running()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
    // Helpers of a browser that outlived it go too.
    ::kill(-pid_, SIGKILL);
    return true;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

bool wait_until(std::chrono::seconds timeout, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// Two pages: the first moves on to a sign-in page by itself.
class PageServer {
 public:
  explicit PageServer(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir_ / "www");
    std::ofstream(dir_ / "www/index.html")
        << "<html><body>start<script>setTimeout(() => location.href = 'http://localhost:' + location.port + '/signin.html', 300)</script></body></html>";
    // Once loaded, the sign-in page asks for one more file: the browser has
    // committed the visit by then, and the test knows it from the request.
    std::ofstream(dir_ / "www/signin.html")
        << "<html><body>sign in<script>addEventListener('load', () => fetch('recorded'))</script></body></html>";
    std::ofstream(dir_ / "www/recorded") << "";
    server_.emplace(std::vector<std::string>{"/usr/bin/env", "python3", "-u", "-m", "http.server", "0", "--bind",
                                             "127.0.0.1", "--directory", (dir_ / "www").string()},
                    log());
    const std::regex port_line("port ([0-9]+)");
    wait_until(start_timeout, [&] {
      std::smatch m;
      const std::string text = read_file(log());
      if (std::regex_search(text, m, port_line)) port_ = std::stoi(m[1]);
      return port_ != 0 || !server_->running();
    });
  }
  ~PageServer() { server_->stop(SIGTERM, 5s); }

  int port() const { return port_; }
  std::string url(std::string_view page) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(page);
  }
  // The same server by name, so that a visit has a domain.
  std::string named_url(std::string_view page) const {
    return "http://localhost:" + std::to_string(port_) + "/" + std::string(page);
  }
  bool served(std::string_view page) const {
    return read_file(log()).find("GET /" + std::string(page)) != std::string::npos;
  }

 private:
  fs::path log() const { return dir_ / "server.log"; }
  fs::path dir_;
  int port_ = 0;
  std::optional<Process> server_;
};

// The visits of the profile, checked against the pages and the time of the run.
void expect_visits(const Profile& profile, const PageServer& pages, std::chrono::system_clock::time_point began) {
  const auto count = count_history(profile);
  ASSERT_TRUE(count) << util::json::to_text(count.error()).value();
  EXPECT_GE(*count, 2u);

  const auto collected = testing::collect_all(profile);
  ASSERT_TRUE(collected.outcome) << util::json::to_text(collected.outcome.error()).value();
  EXPECT_EQ(collected.errors(), 0u);
  std::set<std::string> urls;
  const auto earliest =
      util::DateTime::from_unix(std::chrono::duration_cast<std::chrono::seconds>(began.time_since_epoch()).count() - 60)
          .value();
  const auto latest = util::DateTime::from_unix(std::chrono::duration_cast<std::chrono::seconds>(
                                                    std::chrono::system_clock::now().time_since_epoch())
                                                    .count() +
                                                60)
                          .value();
  for (const auto& r : collected.results) {
    if (!r) continue;
    urls.insert(r->url.href());
    EXPECT_GE(r->date, earliest) << r->date.to_rfc3339_z();
    EXPECT_LE(r->date, latest) << r->date.to_rfc3339_z();
  }
  EXPECT_TRUE(urls.contains(pages.url("index.html")));
  EXPECT_TRUE(urls.contains(pages.named_url("signin.html")));

  // The whole discovery over the profile: the sign-in page on a named host
  // is a slice (a login page), the start page on an address literal has no
  // domain.
  std::vector<core::BootstrappedDataSource> sources{
      {core::DataSource{core::data_source::browser_history::Config{{profile}}}, 1}};
  auto discovery = core::discover_online_accounts(std::move(sources), {}, core::ProgressSender{},
                                                  std::make_shared<core::ServiceRegistry>());
  ASSERT_TRUE(discovery);
  EXPECT_TRUE(discovery->collect_errors.empty());
  EXPECT_TRUE(discovery->accounts.empty());
  bool signin_slice = false;
  for (const auto& slice : discovery->unmatched_slices) {
    const auto& meta = std::get<core::data_source::browser_history::Meta>(slice.meta.record());
    if (meta.url.href() == pages.named_url("signin.html")) {
      signin_slice = slice.service_hint == core::ServiceHint::domain({"localhost", true}) && slice.last_use &&
                     slice.last_use->confidence == 220 && meta.browser == profile.browser;
    }
  }
  EXPECT_TRUE(signin_slice);
  bool start_error = false;
  for (const auto& e : discovery->element_errors) {
    start_error |= util::json::to_text(e).value().find(R"("type":"url_without_domain","details":{"url":")" +
                                                       pages.url("index.html")) != std::string::npos;
  }
  EXPECT_TRUE(start_error);
}

TEST(RealBrowsers, ChromiumWritesAHistoryWeRead) {
  if (::access(chromium_binary, X_OK) != 0) {
    GTEST_SKIP() << chromium_binary << " is not installed (Debian package chromium): real-browser test skipped";
  }
  vantory::testing::set_test_time_limit(real_browser_time_limit);
  TestHome home;
  PageServer pages(home.home() / "pages");
  ASSERT_NE(pages.port(), 0) << "the page server did not start";
  const auto began = std::chrono::system_clock::now();

  Process browser({chromium_binary, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--user-data-dir=" + home.chromium_dir(Browser::chromium).string(), pages.url("index.html")},
                  home.home() / "chromium.log");
  ASSERT_TRUE(browser.started());
  ASSERT_TRUE(wait_until(visit_timeout, [&] { return pages.served("recorded"); }))
      << read_file(home.home() / "chromium.log");
  // Chromium writes its history on a clean exit, which SIGINT gives.
  ASSERT_TRUE(browser.stop(SIGINT, exit_timeout)) << "chromium did not exit";

  EXPECT_TRUE(is_installed(Browser::chromium));
  const auto profiles = get_profiles(Browser::chromium);
  ASSERT_TRUE(profiles) << util::json::to_text(profiles.error()).value();
  ASSERT_EQ(profiles->size(), 1u);
  EXPECT_EQ(profiles->front().profile.id, "Default");
  EXPECT_TRUE(profiles->front().profile.is_default);
  EXPECT_TRUE(try_access_history(profiles->front()));
  expect_visits(profiles->front(), pages, began);
  EXPECT_TRUE(home.private_copies().empty());
}

TEST(RealBrowsers, FirefoxWritesAHistoryWeRead) {
  if (::access(firefox_binary, X_OK) != 0) {
    GTEST_SKIP() << firefox_binary << " is not installed (Debian package firefox-esr): real-browser test skipped";
  }
  vantory::testing::set_test_time_limit(real_browser_time_limit);
  TestHome home;
  PageServer pages(home.home() / "pages");
  ASSERT_NE(pages.port(), 0) << "the page server did not start";
  const fs::path profile_dir = home.firefox_dir() / "test.default-release";
  home.write(home.firefox_dir() / "profiles.ini",
             "[Profile0]\nName=Test\nIsRelative=1\nPath=test.default-release\nDefault=1\n\n"
             "[General]\nStartWithLastProfile=1\nVersion=2\n");
  fs::create_directories(profile_dir);
  const auto began = std::chrono::system_clock::now();

  Process browser(
      {firefox_binary, "--headless", "--no-remote", "-profile", profile_dir.string(), pages.url("index.html")},
      home.home() / "firefox.log");
  ASSERT_TRUE(browser.started());
  ASSERT_TRUE(wait_until(visit_timeout, [&] { return pages.served("recorded"); }))
      << read_file(home.home() / "firefox.log");
  // Firefox stores visits on a thread of its own: wait until the sign-in
  // page's address is in the database's files.
  ASSERT_TRUE(wait_until(visit_timeout, [&] {
    return read_file(profile_dir / "places.sqlite-wal").find("signin.html") != std::string::npos ||
           read_file(profile_dir / "places.sqlite").find("signin.html") != std::string::npos;
  })) << "firefox did not store the visit";
  // Firefox keeps the new visits in places.sqlite-wal; a reader must copy it.
  ASSERT_TRUE(browser.stop(SIGTERM, exit_timeout)) << "firefox did not exit";

  EXPECT_TRUE(is_installed(Browser::firefox));
  const auto profiles = get_profiles(Browser::firefox);
  ASSERT_TRUE(profiles) << util::json::to_text(profiles.error()).value();
  ASSERT_EQ(profiles->size(), 1u);
  EXPECT_EQ(profiles->front(), (Profile{Browser::firefox, {"Test", "test.default-release", true}}));
  expect_visits(profiles->front(), pages, began);
  EXPECT_TRUE(home.private_copies().empty());
}

}  // namespace
}  // namespace vantory::browser_history
