/*
 * Checks which IMAP mailboxes should_process_mailbox keeps under two skip sets: one that lists
 * trash along with drafts, sent and junk, and one that lists only the last three. \Noselect always
 * excludes a mailbox. Special-use attributes match in any case. Trash and junk are also recognised
 * by a top-level name after trimming Unicode white space and folding case, while sent and drafts
 * are recognised only by their attribute.
 */
#include <gtest/gtest.h>

#include "imap/util.h"

namespace vantory::email_inbox::imap {
namespace {

using ::vantory::imap::Mailbox;

TEST(MailboxSelection, KeepsWhatCanBeOpenedAndIsNotSkipped) {
  // The names describe the outcome: this set lists trash among the kinds to skip, so trash boxes
  // are not kept; the next set leaves trash out, so they are.
  const MailboxSelection without_trash{MailboxKind::drafts, MailboxKind::sent, MailboxKind::junk, MailboxKind::trash};
  const MailboxSelection with_trash{MailboxKind::junk, MailboxKind::sent, MailboxKind::drafts};
  struct Case {
    Mailbox mailbox;
    bool kept_without_trash;
    bool kept_with_trash;
  };
  const auto box = [](std::vector<std::string> attributes, std::string name) {
    return Mailbox{std::move(attributes), '/', std::move(name)};
  };
  const Case cases[] = {
      {box({"\\HasNoChildren"}, "INBOX"), true, true},
      {box({"\\Trash"}, "Papierkorb"), false, true},
      {box({"\\HasNoChildren", "\\trash"}, "Corbeille"), false, true},  // attributes in any case
      {box({}, "TRASH"), false, true},
      {box({}, "  Deleted Items\t"), false, true},
      {box({}, "\u00a0bin\u2003"), false, true},  // Unicode white space around it
      {box({}, "Deleted"), false, true},
      {box({}, "Projects/Trash"), true, true},  // below another folder: only the attribute counts
      {box({}, "Trash can"), true, true},
      {box({"\\Junk"}, "Unwanted"), false, false},
      {box({}, "spam"), false, false},
      {box({}, "SPAM"), false, false},
      {box({}, "Jun\u212a"), false, false},  // KELVIN SIGN lower-cases to "k"
      {box({}, "Junk\u00e9"), true, true},
      {box({"\\Sent"}, "Gesendet"), false, false},
      {box({}, "Sent Items"), true, true},  // sent mail is known only by its attribute
      {box({"\\Drafts"}, "Entw\u00fcrfe"), false, false},
      {box({}, "Drafts"), true, true},
      {box({"\\Noselect", "\\HasChildren"}, "Archive"), false, false},
      {box({"\\NoSelect"}, "Archive"), false, false},
      {box({"\\Noselect", "\\Trash"}, "Trash"), false, false},
      {box({"\\Flagged"}, "Caf&AOk-"), true, true},
  };
  // Each mailbox is checked against both sets, and its name goes into the failure message so a
  // failing row can be told apart.
  for (const auto& c : cases) {
    EXPECT_EQ(should_process_mailbox(c.mailbox, without_trash), c.kept_without_trash) << c.mailbox.name;
    EXPECT_EQ(should_process_mailbox(c.mailbox, with_trash), c.kept_with_trash) << c.mailbox.name;
  }
  // Nothing skipped: only \Noselect matters.
  EXPECT_TRUE(should_process_mailbox(box({"\\Trash", "\\Junk"}, "spam"), {}));
  EXPECT_FALSE(should_process_mailbox(box({"\\Noselect"}, "x"), {}));
}

}  // namespace
}  // namespace vantory::email_inbox::imap
