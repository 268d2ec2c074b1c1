// The texts of a server that are kept (error details shown to the user and
// stored with the errors of a discovery).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantory/imap/response.h"

namespace vantory::imap::detail {

// Every form a secret can take in a server's text as it is kept: as sent,
// escaped inside an IMAP quoted string (once or again, when the server
// quotes the command it echoes), each with control characters shown as
// spaces. Longest first; none for an empty secret.
std::vector<std::string> secret_forms(std::string_view secret);

// The text of a status response as it is kept: "[NAME arguments] text",
// as the server meant it (each literal joined to the text before it,
// without its announcement), the code's name upper-cased, valid UTF-8,
// control characters shown as spaces, cut to a readable length.
//
// Every secret form is looked for, whatever the letter case of its ASCII
// letters, in the text as it was sent, before any of that can hide one (an
// announcement dropped from the end of a secret), and again in the text as
// shown, where joining can bring one together. What was found is shown as
// one "…" per stretch. It is looked for again after that, and after the
// cut, whose mark ("…") may end a secret whose rest came just before it.
std::string kept_server_text(const StatusText& status, std::span<const std::string> secret_forms);

}  // namespace vantory::imap::detail
