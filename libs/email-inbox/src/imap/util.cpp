#include "imap/util.h"

#include "vantory/util/text.h"

namespace vantory::email_inbox::imap {

namespace {

// The name trimmed and lower-cased, for comparison with ASCII words. Of
// all non-ASCII characters only KELVIN SIGN lower-cases to ASCII ("k");
// any other leaves a name that matches none of the words, so it is kept
// as it is.
std::string comparable_name(std::string_view name) {
  const std::string_view trimmed = util::trim_unicode_white_space(name);
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t pos = 0; pos < trimmed.size();) {
    const std::size_t at = pos;
    const char32_t c = util::decode_utf8(trimmed, pos);
    if (c == U'\u212A') {
      out += 'k';
    } else if (c < 0x80) {
      out += util::to_lower_ascii(static_cast<char>(c));
    } else {
      out.append(trimmed.substr(at, pos - at));
    }
  }
  return out;
}

bool named_one_of(const ::vantory::imap::Mailbox& mailbox, std::initializer_list<std::string_view> names) {
  const std::string name = comparable_name(mailbox.name);
  for (const std::string_view n : names) {
    if (name == n) return true;
  }
  return false;
}

}  // namespace

bool excludes(MailboxKind kind, const ::vantory::imap::Mailbox& mailbox) {
  switch (kind) {
    case MailboxKind::trash:
      return mailbox.has_attribute("\\Trash") || named_one_of(mailbox, {"bin", "trash", "deleted", "deleted items"});
    case MailboxKind::junk: return mailbox.has_attribute("\\Junk") || named_one_of(mailbox, {"junk", "spam"});
    case MailboxKind::sent: return mailbox.has_attribute("\\Sent");
    case MailboxKind::drafts: return mailbox.has_attribute("\\Drafts");
  }
  return false;
}

bool should_process_mailbox(const ::vantory::imap::Mailbox& mailbox, const MailboxSelection& selection) {
  if (mailbox.has_attribute("\\Noselect")) return false;
  for (const MailboxKind kind : selection) {
    if (excludes(kind, mailbox)) return false;
  }
  return true;
}

}  // namespace vantory::email_inbox::imap
