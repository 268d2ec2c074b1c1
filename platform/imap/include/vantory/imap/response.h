// The server responses the client understands, one record per kind. Texts
// hold the bytes as the server sent them (quoted strings unescaped, literals
// taken whole); nothing is decoded beyond that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantory::imap {

enum class Status : std::uint8_t { ok, no, bad, preauth, bye };

// The bracketed code of a status response, "[UIDVALIDITY 3]": its name in
// upper case and the rest as it stood ("3").
struct ResponseCode {
  std::string name;
  std::string arguments;
  friend bool operator==(const ResponseCode&, const ResponseCode&) = default;
};

struct StatusText {
  Status status = Status::ok;
  std::optional<ResponseCode> code;
  std::string text;
  // All of it as it came, the code as it stood ("[uidvalidity 3] UIDs
  // valid"): what a kept copy is made from, so that a secret in it is found
  // before anything is changed.
  std::string as_sent;
  friend bool operator==(const StatusText&, const StatusText&) = default;
};

// The completion of a command: "a1 OK ...", "a1 NO ...", "a1 BAD ...".
struct Tagged {
  std::string tag;
  StatusText status;
  friend bool operator==(const Tagged&, const Tagged&) = default;
};

// "+ ...": the server waits for more of a command.
struct Continuation {
  std::string text;
  friend bool operator==(const Continuation&, const Continuation&) = default;
};

// "* OK ...", "* NO ...", "* BAD ...", "* PREAUTH ...", "* BYE ...".
struct UntaggedStatus {
  StatusText status;
  friend bool operator==(const UntaggedStatus&, const UntaggedStatus&) = default;
};

// "* CAPABILITY IMAP4rev1 ..."; also taken from a [CAPABILITY ...] code.
struct Capabilities {
  std::vector<std::string> names;
  friend bool operator==(const Capabilities&, const Capabilities&) = default;
};

// "* 12 EXISTS".
struct Exists {
  std::uint32_t count = 0;
  friend bool operator==(const Exists&, const Exists&) = default;
};

// "* LIST (\HasNoChildren \Trash) "." Trash": one mailbox.
struct Mailbox {
  std::vector<std::string> attributes;  // as sent, "\Noselect", "\Trash", ...
  std::optional<char> delimiter;        // none for NIL
  std::string name;                     // as sent (modified UTF-7 is not decoded)

  // Attribute names compare without regard to ASCII case ("\NoSelect").
  bool has_attribute(std::string_view attribute) const noexcept;
  friend bool operator==(const Mailbox&, const Mailbox&) = default;
};

// "* SEARCH 2 5 9".
struct SearchResult {
  std::vector<std::uint32_t> numbers;
  friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// "* 3 FETCH (UID 9 FLAGS (\Seen) BODY[HEADER] {120} ...)": the items the
// client asks for; other items are read and passed over.
struct FetchedMessage {
  std::uint32_t sequence_number = 0;
  std::optional<std::uint32_t> uid;
  std::optional<std::vector<std::string>> flags;  // "\Seen", "$Label", ...
  std::optional<std::string> header;              // BODY[HEADER]
  std::optional<std::string> message;             // BODY[] or RFC822: the whole message
  friend bool operator==(const FetchedMessage&, const FetchedMessage&) = default;
};

// Any other untagged response (FLAGS, RECENT, EXPUNGE, STATUS, ...): its
// keyword in upper case; the rest is not read.
struct OtherUntagged {
  std::string keyword;
  friend bool operator==(const OtherUntagged&, const OtherUntagged&) = default;
};

using Response = std::variant<Tagged, Continuation, UntaggedStatus, Capabilities, Exists, Mailbox, SearchResult,
                              FetchedMessage, OtherUntagged>;

}  // namespace vantory::imap
