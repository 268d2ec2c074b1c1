// A real Dovecot for the tests, started through scripts/dovecot-peer in a
// temporary directory with the mailboxes the test describes, and stopped
// (and its directory removed) when dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantory::email_inbox::testing {

struct MaildirMessage {
  std::string flags;  // Maildir flag letters: D draft, F flagged, R replied, S seen, T trashed
  std::string content;
};

struct MaildirFolder {
  std::string name;                      // as Dovecot lists it ("INBOX", "Archive.2023", "Say \"hi\"")
  std::vector<MaildirMessage> messages;  // UIDs 1, 2, ... in this order
};

struct MailUser {
  std::string name;
  std::string password;
  std::vector<MaildirFolder> folders;
};

class DovecotPeer {
 public:
  // None, with the reason in `why_not`, where Dovecot is not installed or
  // does not start.
  static std::unique_ptr<DovecotPeer> start(const std::vector<MailUser>& users, std::string& why_not);
  ~DovecotPeer();

  std::uint16_t plain_port() const { return plain_port_; }
  std::uint16_t tls_port() const { return tls_port_; }
  // The test CA (ca.pem), a CA that signed nothing here (other-ca.pem) and a
  // certificate with its key for another name (wrong-name.pem, .key).
  const std::filesystem::path& tls_dir() const { return tls_dir_; }
  // Where a user's mail lies (Maildir++: INBOX at the top, ".A.B" below).
  std::filesystem::path maildir(const std::string& user) const { return dir_ / "mail" / user / "Maildir"; }

 private:
  DovecotPeer() = default;
  std::filesystem::path dir_;
  std::filesystem::path tls_dir_;
  std::uint16_t plain_port_ = 0;
  std::uint16_t tls_port_ = 0;
};

}  // namespace vantory::email_inbox::testing
