"""Messages for the tests and benchmarks of what an inbox may add to a
discovery: messages that anybody can send, made to make as many accounts as
a message may (many senders at distinct domains, many recipients, the
headers of a mailing, each with a Subject of its own), and the ordinary
messages beside them whose accounts must still show."""

DATE = "Mon, 1 Jan 2024 10:00:00 +0000"
# With a sender's "noreply", another Reply-To and two words of Subject, these
# make a message account-related.
MAILING = ("Reply-To: help@shop.example\r\nList-Id: <news.shop.example>\r\nX-Feedback-ID: 1:2:3\r\n"
           "Auto-Submitted: auto-generated\r\n")
UNSUBSCRIBE = "List-Unsubscribe: <https://shop.example/u>\r\nList-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n"
# About what a message of many recipients from many domains repeats in each
# of its accounts when its Subject is as long as a header value is kept.
LONG_SUBJECT_BYTES = 60_000


def crafted(uid, long_subject=True, unsubscribe=True, senders=100, recipients=100):
    """A message of `senders` From addresses at distinct domains (of this
    message alone) and `recipients` To addresses, the headers of a mailing
    (with List-Unsubscribe unless `unsubscribe` is false) and a Subject of
    its own: 60,000 bytes long, or an ordinary one."""
    sender_list = ", ".join(f"noreply{i}@shop{i}-{uid}.example" for i in range(senders))
    recipient_list = ", ".join(f"person{i}@example.org" for i in range(recipients))
    if long_subject:
        subject = (f"Your order {uid} has shipped " * (LONG_SUBJECT_BYTES // 20))[:LONG_SUBJECT_BYTES]
    else:
        subject = f"Welcome to your new account {uid}"
    return (f"Date: {DATE}\r\nFrom: {sender_list}\r\nTo: {recipient_list}\r\nSubject: {subject}\r\n"
            f"{MAILING}{UNSUBSCRIBE if unsubscribe else ''}\r\nhello\r\n").encode()


def welcome(sender, recipients, subject):
    """An ordinary message of a service to its account holders: one sender,
    the recipients given, a Subject of ordinary length."""
    return (f"Date: {DATE}\r\nFrom: {sender}\r\nTo: {', '.join(recipients)}\r\nSubject: {subject}\r\n"
            f"{MAILING}\r\nhello\r\n").encode()


# The members of a team, each told of an account of their own by one message.
TEAM = [f"member{i}@team.example" for i in range(50)]
# The ordinary accounts beside crafted messages: the sender's domain, the
# service that shows for it (a registered one, or the domain itself), and
# the addresses of its accounts.
ORDINARY = [
    ("github.com", "GitHub", ["me@example.org"]),
    ("dropbox.com", "Dropbox", ["me@example.org"]),
    ("github.com", "GitHub", TEAM),
    ("team-tools.example", "team-tools.example", TEAM),
]


def ordinary_messages():
    """One message for each entry of ORDINARY."""
    return [welcome(f"Notifications <noreply@{domain}>", recipients, f"Welcome to {name}, your new account")
            for domain, name, recipients in ORDINARY]
