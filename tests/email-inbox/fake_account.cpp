/*
 * Plays an IMAP server over one Peer connection from a FakeAccount, and builds the message texts
 * that FakeMessages hold. serve_account reads tagged lines one at a time and remembers the mailbox
 * of the last EXAMINE, because UID SEARCH and UID FETCH are answered from that mailbox. The
 * helpers in the unnamed namespace do the text work: quoting names for LIST, unquoting the EXAMINE
 * argument, splitting a comma list of UIDs and cutting a message down to its headers. mail
 * composes header block and body in a fixed order.
 */
#include "fake_account.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace vantory::email_inbox::testing {

namespace {

// Wraps the name in double quotes and puts a backslash before each quote or backslash, so a"b is
// sent as "a\"b".
std::string imap_quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The mailbox name of `EXAMINE "name"`.
std::string unquoted(std::string_view s) {
  // Anything shorter than two bytes, or not starting with a quote, is taken as a bare name as it
  // stands.
  if (s.size() < 2 || s.front() != '"') return std::string(s);
  std::string out;
  // Copies the bytes between the outer quotes, dropping each backslash and keeping the byte after
  // it, so this reverses imap_quoted.
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    out += s[i];
  }
  return out;
}

// Splits a comma list such as 3,7,12 into 3, 7, 12, keeping order and duplicates; a range such as
// 1:5 is not expanded.
std::vector<std::uint32_t> uid_set(std::string_view set) {
  std::vector<std::uint32_t> uids;
  while (!set.empty()) {
    const std::size_t comma = set.find(',');
    const std::string_view one = set.substr(0, comma);
    std::uint32_t uid = 0;
    // Parsing stops at the first non-digit, and a piece that does not start with a digit leaves
    // uid at 0.
    std::from_chars(one.data(), one.data() + one.size(), uid);
    uids.push_back(uid);
    set = comma == std::string_view::npos ? std::string_view() : set.substr(comma + 1);
  }
  return uids;
}

// Keeps the headers and the blank line that closes them: end + 4 takes in both CRLF pairs. A
// message with no blank line is returned whole.
std::string_view header_section(std::string_view content) {
  const std::size_t end = content.find("\r\n\r\n");
  return end == std::string_view::npos ? content : content.substr(0, end + 4);
}

}  // namespace

std::vector<std::string> serve_account(::vantory::imap::testing::Peer& peer, const FakeAccount& account) {
  std::vector<std::string> commands;
  // Set by a successful EXAMINE and cleared by a failed one; while it is null, SEARCH and FETCH
  // fall through to BAD.
  const FakeMailbox* selected = nullptr;
  peer.send(fake_greeting);
  // The loop ends when the client closes and line() gives nothing, after LOGOUT is answered, or
  // after the bye_after command.
  while (auto line = peer.line()) {
    const std::size_t space = line->find(' ');
    const std::string tag = line->substr(0, space);
    // A line without a space is all tag, with an empty command; the command is recorded even when
    // it gets BAD.
    const std::string command = space == std::string::npos ? std::string() : line->substr(space + 1);
    commands.push_back(command);
    // The untagged lines and the tagged completion go out in one send, untagged first.
    const auto done = [&](std::string_view completion, const std::string& untagged = {}) {
      peer.send(untagged + tag + " " + std::string(completion) + "\r\n");
    };

    // Failures are checked before every command, so they also override LOGIN and LOGOUT, and the
    // first matching prefix wins. A failed LOGOUT does not leave the loop, which then waits for
    // the client to close.
    const auto failure = std::find_if(account.failures.begin(), account.failures.end(),
                                      [&](const auto& f) { return command.starts_with(f.first); });
    if (failure != account.failures.end()) {
      done(failure->second);
    } else if (command.starts_with("LOGIN ")) {
      done("OK logged in");
    } else if (command == "LIST \"\" *") {
      std::string listed;
      for (const FakeMailbox& m : account.mailboxes) {
        // A name holding CR or LF is sent as a literal: {n}, a line break, then its n bytes,
        // because a quoted string cannot carry a line break.
        const bool literal = m.name.find_first_of("\r\n") != std::string::npos;
        listed += "* LIST (" + m.attributes + ") \"/\" " +
                  (literal ? "{" + std::to_string(m.name.size()) + "}\r\n" + m.name : imap_quoted(m.name)) + "\r\n";
      }
      done("OK listed", listed);
    } else if (command.starts_with("EXAMINE ")) {
      const std::string name = unquoted(std::string_view(command).substr(8));
      selected = nullptr;
      for (const FakeMailbox& m : account.mailboxes) {
        // There is no break here, so when two mailboxes share a name, the last one is selected.
        if (m.name == name) selected = &m;
      }
      if (!selected) {
        done("NO no such mailbox");
      } else {
        done("OK [READ-ONLY] examined", "* " + std::to_string(selected->messages.size()) + " EXISTS\r\n");
      }
    } else if (command == "UID SEARCH ALL" && selected) {
      std::string found = "* SEARCH";
      for (const FakeMessage& m : selected->messages) found += " " + std::to_string(m.uid);
      done("OK searched", found + "\r\n");
    } else if (command.starts_with("UID FETCH ") && selected) {
      const std::string_view rest = std::string_view(command).substr(10);
      const std::size_t items_at = rest.find(' ');
      // For UID FETCH 1,2 (FLAGS BODY.PEEK[HEADER]), rest is "1,2 (FLAGS BODY.PEEK[HEADER])",
      // items_at is 3 and items is the part in parentheses.
      const std::string_view items = rest.substr(items_at + 1);
      // Only the exact header request gets headers alone. Any other item list gets the whole
      // content, labelled RFC822 if that was asked for and BODY[] otherwise.
      const bool whole = items != "(FLAGS BODY.PEEK[HEADER])";
      const std::string_view section = items == "RFC822" ? "RFC822" : whole ? "BODY[]" : "BODY[HEADER]";
      std::string out;
      // Answers follow the order of the requested UIDs. A UID not in the mailbox produces no line,
      // and the sequence number is the message's 1-based position.
      for (const std::uint32_t uid : uid_set(rest.substr(0, items_at))) {
        for (std::size_t seq = 0; seq < selected->messages.size(); ++seq) {
          const FakeMessage& m = selected->messages[seq];
          if (m.uid != uid) continue;
          const std::string_view bytes = whole ? std::string_view(m.content) : header_section(m.content);
          out += "* " + std::to_string(seq + 1) + " FETCH (";
          if (!m.omit_uid) out += "UID " + std::to_string(m.uid) + " ";
          // An RFC822 answer carries no FLAGS.
          if (items != "RFC822") out += "FLAGS (" + m.flags + ") ";
          out += std::string(section) + " {" + std::to_string(bytes.size()) + "}\r\n" + std::string(bytes) + ")\r\n";
        }
      }
      done("OK fetched", out);
    } else if (command == "LOGOUT") {
      done("OK bye", "* BYE logging out\r\n");
      break;
    } else {
      done("BAD unknown command");
    }
    // This is checked after the answer, a failure's included, so the command is completed before
    // the BYE and the loop ends without a LOGOUT.
    if (!account.bye_after.empty() && command.starts_with(account.bye_after)) {
      peer.send("* BYE Disconnected for inactivity.\r\n");
      break;
    }
  }
  return commands;
}

std::string mail(std::string_view from, std::string_view to, std::string_view subject, std::string_view extra_headers,
                 std::string_view date) {
  std::string out;
  if (!date.empty()) out += "Date: " + std::string(date) + "\r\n";
  if (!from.empty()) out += "From: " + std::string(from) + "\r\n";
  if (!to.empty()) out += "To: " + std::string(to) + "\r\n";
  if (!subject.empty()) out += "Subject: " + std::string(subject) + "\r\n";
  // Empty fields are left out, which lets a test build a message without a Date. The extra headers
  // go in verbatim, so each of their lines must end in its own CRLF.
  out += extra_headers;
  return out + "\r\n" + "Hello\r\n";
}

}  // namespace vantory::email_inbox::testing
