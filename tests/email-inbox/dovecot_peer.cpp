/*
 * Starts a Dovecot server for tests. It lays out each user's Maildir++ folders in a fresh
 * temporary directory, runs the dovecot-peer script with quoted user:password arguments, and reads
 * the two ports the script prints. The destructor runs the script's stop and deletes the
 * directory.
 */
#include "dovecot_peer.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <regex>

namespace vantory::email_inbox::testing {

namespace fs = std::filesystem;

namespace {

const fs::path script = fs::path(VANTORY_SOURCE_DIR) / "scripts/dovecot-peer";

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and reaches the script as one argument.
std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Runs a command through the shell; its standard output, or none on failure.
std::optional<std::string> run(const std::string& command) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char chunk[512];
  while (const std::size_t n = ::fread(chunk, 1, sizeof chunk, p)) out.append(chunk, n);
  // A nonzero exit status counts as failure even when output was read.
  if (::pclose(p) != 0) return std::nullopt;
  return out;
}

// Maildir++: INBOX is the Maildir itself, "A.B" is ".A.B".
void write_folder(const fs::path& maildir, const MaildirFolder& folder) {
  const fs::path dir = folder.name == "INBOX" ? maildir : maildir / ("." + folder.name);
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir / sub);
  std::ofstream uidlist(dir / "dovecot-uidlist", std::ios::binary);
  // The header carries the next free UID, one past the last message, so three messages give N4.
  uidlist << "3 V1 N" << folder.messages.size() + 1 << "\n";
  for (std::size_t i = 0; i < folder.messages.size(); ++i) {
    // The numbered base names line up with UIDs i+1 recorded below. ":2," begins the Maildir info
    // part that carries the flag letters.
    const std::string base = "1700000000." + std::to_string(i + 1) + ".vantory";
    std::ofstream(dir / "cur" / (base + ":2," + folder.messages[i].flags), std::ios::binary)
        << folder.messages[i].content;
    uidlist << i + 1 << " :" << base << "\n";
  }
}

}  // namespace

std::unique_ptr<DovecotPeer> DovecotPeer::start(const std::vector<MailUser>& users, std::string& why_not) {
  if (!fs::exists("/usr/sbin/dovecot")) {
    why_not = "Dovecot is not installed (package dovecot-imapd)";
    return nullptr;
  }
  std::string pattern = (fs::temp_directory_path() / "vantory-dovecot-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place, so pattern then names the created directory.
  if (!::mkdtemp(pattern.data())) {
    why_not = "no temporary directory";
    return nullptr;
  }
  std::unique_ptr<DovecotPeer> peer(new DovecotPeer);
  peer->dir_ = pattern;
  std::string command = shell_quoted(script.string()) + " start " + shell_quoted(peer->dir_.string());
  for (const MailUser& user : users) {
    for (const MaildirFolder& folder : user.folders) write_folder(peer->dir_ / "mail" / user.name / "Maildir", folder);
    command += " " + shell_quoted(user.name + ":" + user.password);
  }
  const auto out = run(command);
  std::smatch m;
  if (!out || !std::regex_search(*out, m, std::regex("plain=(\\d+) tls=(\\d+)"))) {
    why_not = "Dovecot did not start:";
    // Returning nullptr below destroys peer, so the destructor stops the script and removes the
    // directory only after both logs are read.
    for (const char* log : {"log/start.log", "log/dovecot.log"}) {
      std::ifstream in(peer->dir_ / log);
      for (std::string line; std::getline(in, line);) why_not += "\n" + line;
    }
    return nullptr;
  }
  peer->plain_port_ = static_cast<std::uint16_t>(std::stoi(m[1]));
  peer->tls_port_ = static_cast<std::uint16_t>(std::stoi(m[2]));
  peer->tls_dir_ = peer->dir_ / "tls";
  return peer;
}

DovecotPeer::~DovecotPeer() {
  run(shell_quoted(script.string()) + " stop " + shell_quoted(dir_.string()));
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(dir_, ignored);
}

}  // namespace vantory::email_inbox::testing
