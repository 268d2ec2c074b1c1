// The e-mail source's IMAP reading against a server that does what a
// hostile or broken one may, under the program's own limits: prints the
// seconds to the answer, the peak memory of the process and the answer.
// One scenario per run, as the peak is the whole process's:
//
//   imap_hostile_bench literals      a greeting of 40 literals of 60 MB each
//   imap_hostile_bench unsolicited   a 3-UID FETCH answered besides with
//                                    1,000,000 FETCH responses of other UIDs
//   imap_hostile_bench trickle       a check whose LOGIN is answered by
//                                    "* OK still thinking" once a second, never completed
//   imap_hostile_bench slow_steps    a check whose every step is completed
//                                    just before its limit
//   imap_hostile_bench huge_subjects [N]
//                                    a discovery of an inbox of N messages
//                                    (20 unless given) whose Subjects are
//                                    50 MB each, all in one UID FETCH
//
// The server is a thread of this program on 127.0.0.1, sending as fast as
// the client reads; it holds nothing of what it sends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "vantory/core/data_source/email_inbox/adapter.h"
#include "vantory/core/discover.h"
#include "vantory/email_inbox/imap/connection.h"
#include "vantory/email_inbox/imap/fetch.h"
#include "vantory/util/json/mapping.h"

using namespace vantory;
using namespace std::chrono_literals;

namespace {

// One client connection of the server.
class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() { ::close(fd_); }

  // False once the client is gone.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // The next command line without its CRLF; none once the client is gone.
  std::optional<std::string> line() {
    for (;;) {
      if (const std::size_t end = buffer_.find("\r\n"); end != std::string::npos) {
        std::string l = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return l;
      }
      char chunk[4096];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Reads the next command and answers it with `untagged` and the tagged `completion`.
  bool answer(std::string_view completion, std::string_view untagged = {}) {
    const auto command = line();
    if (!command) return false;
    return send(std::string(untagged) + command->substr(0, command->find(' ')) + " " + std::string(completion) +
                "\r\n");
  }

  // Sends `bytes` now and then until the client is gone or `until` passes.
  bool trickle(std::string_view bytes, std::chrono::steady_clock::time_point until,
               std::chrono::milliseconds every = 1s) {
    while (std::chrono::steady_clock::now() + every < until) {
      std::this_thread::sleep_for(every);
      if (!send(bytes)) return false;
    }
    std::this_thread::sleep_until(until);
    return true;
  }

 private:
  int fd_;
  std::string buffer_;
};

class Server {
 public:
  explicit Server(std::function<void(Connection&)> script) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::perror("imap_hostile_bench: listen");
      std::exit(1);
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, script = std::move(script)] {
      for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        connections_.emplace_back([fd, script] {
          Connection c(fd);
          script(c);
        });
      }
    });
  }
  // Each connection's script ends once its client has gone.
  ~Server() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    for (std::thread& t : connections_) t.join();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<std::thread> connections_;
  std::thread thread_;
};

// When the program had its answer, in seconds from the start.
bench::Stopwatch clock_;
double answered_at = 0;

template <class T>
T answered(T result) {
  answered_at = clock_.seconds();
  return result;
}

constexpr std::string_view greeting = "* OK [CAPABILITY IMAP4rev1] ready\r\n";

email_inbox::ImapConfig config_for(const Server& server) {
  return {"127.0.0.1", server.port(), "user", "secret", email_inbox::TlsMode::plain};
}

template <class E>
std::string json_of(const E& e) {
  return util::json::to_text(e).value();
}

std::string many_literals() {
  constexpr std::size_t count = 40;
  constexpr std::size_t size = 60'000'000;
  const std::string chunk(1 << 20, 'x');
  Server server([&](Connection& c) {
    std::string announce = "* OK {" + std::to_string(size) + "}\r\n";
    for (std::size_t i = 0; i < count; ++i) {
      if (!c.send(announce)) return;
      for (std::size_t sent = 0; sent < size; sent += chunk.size()) {
        if (!c.send(std::string_view(chunk).substr(0, std::min(chunk.size(), size - sent)))) return;
      }
      announce = "{" + std::to_string(size) + "}\r\n";
    }
    c.send("\r\n");
    c.line();
  });
  auto r = answered(email_inbox::imap::ImapConnection::connect_and_login(config_for(server)));
  return r ? "logged in" : json_of(r.error());
}

std::string unsolicited_fetch() {
  constexpr std::size_t count = 1'000'000;
  const auto header = [](std::size_t uid) {
    return "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: Shop <news@shop.example>\r\nTo: me@example.org\r\n"
           "Subject: Offer " +
           std::to_string(uid) + "\r\nList-Unsubscribe: <https://shop.example/u>\r\n\r\n";
  };
  const auto response = [&](std::size_t seq, std::size_t uid) {
    const std::string h = header(uid);
    return "* " + std::to_string(seq) + " FETCH (UID " + std::to_string(uid) + " FLAGS (\\Seen) BODY[HEADER] {" +
           std::to_string(h.size()) + "}\r\n" + h + ")\r\n";
  };
  Server server([&](Connection& c) {
    if (!c.send(greeting) || !c.answer("OK logged in") || !c.answer("OK [READ-ONLY] done", "* 3 EXISTS\r\n") ||
        !c.answer("OK done", "* SEARCH 1 2 3\r\n")) {
      return;
    }
    const auto command = c.line();
    if (!command) return;
    std::string batch;
    for (std::size_t i = 0; i < count; ++i) {
      batch += response(4 + i, 1000 + i);
      if (batch.size() > (1 << 20)) {
        if (!c.send(batch)) return;
        batch.clear();
      }
    }
    for (std::size_t uid = 1; uid <= 3; ++uid) batch += response(uid, uid);
    if (!c.send(batch + command->substr(0, command->find(' ')) + " OK done\r\n")) return;
    c.answer("OK bye", "* BYE logging out\r\n");
  });
  auto fetch =
      email_inbox::imap::fetch_all_messages(config_for(server), {"INBOX"}, email_inbox::imap::FetchScope::headers, 1);
  std::size_t messages = 0;
  std::size_t errors = 0;
  while (auto item = fetch.messages().recv()) ++(*item ? messages : errors);
  answered(0);
  fetch.stop_and_join();
  return std::to_string(messages) + " messages, " + std::to_string(errors) + " errors";
}

// A check of the source: connect, log in, log out.
std::string check(std::function<void(Connection&)> script) {
  Server server(std::move(script));
  core::data_source::email_inbox::Config config{config_for(server), false, false};
  auto r = answered(core::data_source::email_inbox::Adapter::bootstrap(config));
  return r ? "checked" : json_of(r.error());
}

std::string trickle() {
  return check([](Connection& c) {
    if (!c.send(greeting) || !c.line()) return;
    c.trickle("* OK still thinking\r\n", std::chrono::steady_clock::time_point::max() - 1h);
  });
}

std::string slow_steps() {
  // Each step completed a second before the program's limit for it.
  return check([](Connection& c) {
    const auto before = [](std::chrono::milliseconds limit) { return std::chrono::steady_clock::now() + limit - 1s; };
    if (!c.send("* OK ") || !c.trickle("x", before(imap::default_connect_timeout)) || !c.send(" ready\r\n")) return;
    for (const char* completion : {"OK listed", "OK logged in", "OK bye"}) {
      const auto command = c.line();
      if (!command) return;
      if (!c.trickle("* OK still thinking\r\n", before(imap::default_session_command_timeout))) return;
      const std::string untagged = std::string(completion) == "OK listed" ? "* CAPABILITY IMAP4rev1\r\n" : "";
      if (!c.send(untagged + command->substr(0, command->find(' ')) + " " + completion + "\r\n")) return;
    }
  });
}

// An account of one mailbox, INBOX, of `count` messages whose Subject is
// `subject_size` bytes of words, sent as it is read: the server never
// holds a message whole.
void serve_huge_subjects(Connection& c, std::size_t count, std::size_t subject_size) {
  const std::string words = [] {
    std::string text;
    while (text.size() < (1 << 20)) text += "Your order has shipped ";
    return text;
  }();
  const std::string before_subject =
      "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nFrom: Shop <noreply@shop.example>\r\n"
      "Reply-To: help@shop.example\r\nTo: me@example.org\r\nList-Unsubscribe: <https://shop.example/u>\r\n"
      "Subject: ";
  const std::string after_subject = "\r\n\r\n";
  if (!c.send(greeting)) return;
  while (const auto line = c.line()) {
    const std::string tag = line->substr(0, line->find(' '));
    const std::string command = line->substr(std::min(line->size(), tag.size() + 1));
    std::string untagged;
    if (command == "LIST \"\" *") {
      untagged = "* LIST (\\HasNoChildren) \"/\" \"INBOX\"\r\n";
    } else if (command.starts_with("EXAMINE")) {
      untagged = "* " + std::to_string(count) + " EXISTS\r\n";
    } else if (command == "UID SEARCH ALL") {
      untagged = "* SEARCH";
      for (std::size_t uid = 1; uid <= count; ++uid) untagged += " " + std::to_string(uid);
      untagged += "\r\n";
    } else if (command.starts_with("UID FETCH")) {
      // Every UID of the account, whatever the set asked for: one batch.
      const std::size_t size = before_subject.size() + subject_size + after_subject.size();
      for (std::size_t uid = 1; uid <= count; ++uid) {
        if (!c.send("* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) + " FLAGS () BODY[HEADER] {" +
                    std::to_string(size) + "}\r\n" + before_subject)) {
          return;
        }
        for (std::size_t sent = 0; sent < subject_size; sent += words.size()) {
          if (!c.send(std::string_view(words).substr(0, std::min(words.size(), subject_size - sent)))) return;
        }
        if (!c.send(after_subject + ")\r\n")) return;
      }
    } else if (command == "LOGOUT") {
      untagged = "* BYE logging out\r\n";
    }
    if (!c.send(untagged + tag + " OK done\r\n") || command == "LOGOUT") return;
  }
}

// A whole discovery of that account, as the discover command runs it.
std::string huge_subjects(std::size_t count) {
  Server server([count](Connection& c) { serve_huge_subjects(c, count, 50'000'000); });
  const core::data_source::email_inbox::Config config{config_for(server), false, false};
  auto registry = core::load_service_registry(core::embedded_service_registry_document()).value();
  auto [progress, events] = runtime::Channel<core::ProgressEvent>::bounded(20);
  std::thread drain([events = std::move(events)]() mutable {
    while (events.recv()) {
    }
  });
  auto result = answered(
      core::discover_online_accounts({{core::DataSource{config}, 1}}, {}, std::move(progress), std::move(registry)));
  drain.join();
  if (!result) return json_of(result.error());
  std::size_t longest_subject = 0;
  for (const auto& meta : result->slice_metas) {
    if (const auto* email = meta.get_if<core::data_source::email_inbox::Meta>()) {
      longest_subject = std::max(longest_subject, email->subject.value_or("").size());
    }
  }
  return std::to_string(result->slice_metas.size()) + " slice origins, " +
         std::to_string(result->element_errors.size()) + " element errors, longest subject kept " +
         std::to_string(longest_subject) + " bytes";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc >= 2 ? argv[1] : "";
  std::function<std::string()> run;
  if (argc == 2 && scenario == "literals") run = many_literals;
  if (argc == 2 && scenario == "unsolicited") run = unsolicited_fetch;
  if (argc == 2 && scenario == "trickle") run = trickle;
  if (argc == 2 && scenario == "slow_steps") run = slow_steps;
  if (argc <= 3 && scenario == "huge_subjects") {
    const std::size_t count = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 20;
    run = [count] { return huge_subjects(count); };
  }
  if (!run) {
    std::fprintf(stderr, "usage: imap_hostile_bench literals|unsolicited|trickle|slow_steps|huge_subjects [count]\n");
    return 2;
  }
  clock_.restart();
  const std::string answer = run();
  std::printf("%s: answered after %.1f s, peak %.0f MiB: %s\n", scenario.c_str(), answered_at, bench::peak_rss_mib(),
              answer.c_str());
  return 0;
}
