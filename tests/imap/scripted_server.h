// A tiny IMAP server for tests, playing a script against one client at a
// time on 127.0.0.1 (a free port, plain or TLS): for what a real server
// will not do (close at once, greet with BYE, stay silent, send a huge
// literal, fail LOGOUT, keep sending without ever answering).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantory::imap::testing {

// A certificate and key in PEM files, for a TLS server.
struct TlsIdentity {
  std::string certificate_file;
  std::string key_file;
};

class Peer {
 public:
  virtual ~Peer() = default;
  // False once the client is gone.
  virtual bool send(std::string_view bytes) = 0;
  // The next line from the client without its CRLF; none once the client
  // closed (or after 10 s of silence).
  virtual std::optional<std::string> line() = 0;

  // Reads the next command, sends `untagged` (lines with their CRLF) and
  // then the command's tag followed by `completion` ("OK done"). Gives the
  // command without its tag.
  std::string answer(std::string_view completion, std::string_view untagged = {});
  // Waits until the client closes.
  void wait_for_close();
  // Sends `bytes` again and again, as fast as the client reads them, until
  // the client closes the connection: a server that is never silent and
  // never answers. Plain servers only (a TLS write to a client that is
  // gone raises SIGPIPE).
  void repeat_until_closed(std::string_view bytes);
  // The connection's place among those the server accepted, from 0.
  int number() const { return number_; }

 protected:
  int number_ = 0;
};

class ScriptedServer {
 public:
  using Script = std::function<void(Peer&)>;
  // Serves `connections` clients, each with `script`; the connection
  // closes when the script returns. One after another, or all at the same
  // time (a thread each) when `concurrent`.
  explicit ScriptedServer(Script script, std::optional<TlsIdentity> tls = std::nullopt, int connections = 1,
                          bool concurrent = false);
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  ~ScriptedServer();

  std::uint16_t port() const { return port_; }
  // Every byte the clients sent so far.
  std::string received() const;
  // Waits for the script to end (a client still connected is waited for)
  // and gives every byte the clients sent.
  std::string finish();

 private:
  void serve(Script script, std::optional<TlsIdentity> tls, int connections, bool concurrent);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::string received_;
  std::thread thread_;
  friend class SocketPeer;
};

// A port on 127.0.0.1 where nothing listens (taken and released).
std::uint16_t closed_port();

}  // namespace vantory::imap::testing
