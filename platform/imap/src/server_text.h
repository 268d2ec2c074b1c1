// The texts of a server that are kept (error details shown to the user and
// stored with the errors of a discovery).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantory::imap::detail {

// Every form a secret can take in a server's text as it is kept: as sent,
// escaped inside an IMAP quoted string (once or again, when the server
// quotes the command it echoes), each with control characters shown as
// spaces. Longest first; none for an empty secret.
std::vector<std::string> secret_forms(std::string_view secret);

// `text` as it is kept: as the server meant it (each literal joined to the
// text before it, without its announcement), valid UTF-8, control
// characters shown as spaces, every secret form removed, then cut to a
// readable length and every form removed again. The removal comes first,
// so the cut can never leave a part of a secret behind; the second one
// takes a secret that ends in the mark of the cut ("…") whose rest came
// just before the cut.
std::string kept_server_text(std::string_view text, std::span<const std::string> secret_forms);

}  // namespace vantory::imap::detail
