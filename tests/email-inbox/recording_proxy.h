// A TCP proxy on 127.0.0.1 in front of a plain IMAP listener that keeps
// what the clients send: the commands a real server was asked, as it saw
// them, for tests of what the program sends (batch sizes, read-only use).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantory::email_inbox::testing {

class RecordingProxy {
 public:
  explicit RecordingProxy(std::uint16_t upstream_port);
  RecordingProxy(const RecordingProxy&) = delete;
  RecordingProxy& operator=(const RecordingProxy&) = delete;
  ~RecordingProxy();

  std::uint16_t port() const { return port_; }
  // Every command line the clients sent so far, without its tag, one list
  // per connection in the order they were accepted.
  std::vector<std::vector<std::string>> commands() const;

 private:
  struct Connection;
  void accept_loop();

  std::uint16_t upstream_port_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};

}  // namespace vantory::email_inbox::testing
