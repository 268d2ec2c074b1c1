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


def crafted(uid, long_subject=True, unsubscribe=True, senders=100, recipients=100, subject_bytes=None,
            own_recipients=False):
    """A message of `senders` From addresses at distinct domains (of this
    message alone) and `recipients` To addresses (of this message alone
    with `own_recipients`), the headers of a mailing (with List-Unsubscribe
    unless `unsubscribe` is false) and a Subject of its own: 60,000 bytes
    long, `subject_bytes` long, or an ordinary one."""
    sender_list = ", ".join(f"noreply{i}@shop{i}-{uid}.example" for i in range(senders))
    own = f"-{uid}" if own_recipients else ""
    recipient_list = ", ".join(f"person{i}{own}@example.org" for i in range(recipients))
    if long_subject or subject_bytes:
        length = subject_bytes or LONG_SUBJECT_BYTES
        subject = (f"Your order {uid} has shipped " * (length // 20 + 1))[:length]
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


# The shapes of crafted messages the benchmark sends, by name: each stays
# within what one message may add, so only the bound of a whole discovery
# holds thousands of them. (keyword arguments of crafted)
SHAPES = {
    # A Subject as long as a header is kept: no slice fits a share.
    "long": {},
    # Many pairs of an ordinary Subject: slices of an ordinary size.
    "ordinary": {"long_subject": False},
    # Sixteen recipients of their own, one sender and a Subject of 4,400
    # bytes: each slice just under the size a share serves, sixteen of them
    # fill it.
    "sixteen": {"long_subject": False, "senders": 1, "recipients": 16, "subject_bytes": 4_400,
                "own_recipients": True},
    # One recipient of its own, one sender and a Subject of 5,000 bytes: a
    # message just small enough to take from all the mail may add.
    "small": {"long_subject": False, "senders": 1, "recipients": 1, "subject_bytes": 5_000, "own_recipients": True},
}

# The person's accounts at shops, beside GitHub and Dropbox.
SHOPS = [
    ("amazon.com", "Amazon", ["me@example.org"]),
    ("shop.example", "shop.example", ["me@example.org"]),
]


def shop_messages():
    """One message for each entry of SHOPS."""
    return [welcome(f"Orders <noreply@{domain}>", recipients, f"Your order at {name} has shipped")
            for domain, name, recipients in SHOPS]


def characters(phrase, n):
    """`n` characters of `phrase` over and over."""
    return (phrase * (n // len(phrase) + 1))[:n]


# Subjects in the scripts people write in, raw UTF-8 (a Subject of more
# than one word, as mail to an account holder has).
SCRIPT_SUBJECTS = [
    ("56 Japanese characters", characters("ようこそ アカウントの登録が完了しました ご利用ありがとうございます ", 56)),
    ("80 Japanese characters", characters("ようこそ アカウントの登録が完了しました ご利用ありがとうございます ", 80)),
    ("77 Russian characters", characters("Добро пожаловать! Ваша учётная запись создана. ", 77)),
    ("125 Russian characters", characters("Добро пожаловать! Ваша учётная запись создана. ", 125)),
    ("80 ASCII characters", characters("Welcome aboard, your new account is ready. ", 80)),
    ("300 ASCII characters", characters("Welcome aboard, your new account is ready. ", 300)),
]


def script_teams():
    """For each service and Subject of SCRIPT_SUBJECTS, a team of fifty of
    its own: (domain, Subject name, Subject, the members' addresses)."""
    teams = []
    for domain in ("github.com", "team-tools.example"):
        for name, subject in SCRIPT_SUBJECTS:
            k = len(teams)
            teams.append((domain, name, subject, [f"member{i}@script-team{k}.example" for i in range(50)]))
    return teams


def script_messages():
    """A welcome to each team of script_teams (without List-Unsubscribe:
    its accounts have a last use)."""
    return [welcome(f"Notifications <noreply@{domain}>", members, subject)
            for domain, _, subject, members in script_teams()]
