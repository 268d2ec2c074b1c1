#!/usr/bin/env python3
"""Writes a Maildir++ mailbox of generated messages for the e-mail benchmark.

    gen_mailbox.py <maildir> --messages 20000 --hosts bench/data/registry_hosts.txt

The messages are spread over four folders (INBOX and three below it, so two
fetch workers both have work) and look like a real inbox: mail from online
services (notifications, newsletters with bulk-mail headers, receipts with a
Reply-To elsewhere) to a few addresses of the owner, and personal mail.
UIDs are fixed through each folder's dovecot-uidlist; no message is seen,
so a run that marked one would show.
"""
import argparse
import os
import random

FOLDERS = [("INBOX", 0.4), ("Archive", 0.3), ("Receipts", 0.15), ("Newsletters", 0.15)]
OWNERS = ["me@example.org", "me.work@example.com", "shop@example.net"]
SENDERS = ["noreply", "no-reply", "info", "account", "support", "news", "team", "hello", "billing", "security"]
SUBJECTS = ["Your receipt", "Welcome aboard", "Verify your e-mail address", "New sign-in detected",
            "Your weekly digest", "Password changed", "Order shipped", "Invoice", "Hi", "Update"]
FRIENDS = ["anna@friends.example", "bob@mail.example", "carla@home.example"]
BULK = ["List-Unsubscribe: <https://{d}/unsubscribe>", "List-Unsubscribe-Post: List-Unsubscribe=One-Click",
        "List-Id: <news.{d}>", "Auto-Submitted: auto-generated", "X-Feedback-ID: 1:{d}:mail",
        "X-Notifications: on"]


def message(rng, hosts, n):
    day = 1 + n % 28
    date = f"Date: {['Mon', 'Tue', 'Wed', 'Thu', 'Fri'][n % 5]}, {day} Mar 2024 {n % 24:02d}:{n % 60:02d}:00 +0100"
    if rng.random() < 0.2:
        lines = [date, f"From: Friend <{rng.choice(FRIENDS)}>", f"To: {rng.choice(OWNERS)}",
                 f"Subject: Re: dinner on {day}", f"Message-ID: <{n}@friends.example>"]
    else:
        domain = rng.choice(hosts)
        lines = [date, f"From: {domain.split('.')[0].title()} <{rng.choice(SENDERS)}@{domain}>",
                 f"To: {rng.choice(OWNERS)}", f"Subject: {rng.choice(SUBJECTS)}",
                 f"Message-ID: <{n}.{rng.getrandbits(32)}@{domain}>"]
        if rng.random() < 0.3:
            lines.append(f"Reply-To: Support <help@{domain}>")
        lines += [b.format(d=domain) for b in rng.sample(BULK, rng.randrange(0, 4))]
    lines += ["MIME-Version: 1.0", "Content-Type: text/plain; charset=utf-8",
              "Received: from mx.example.org by imap.example.org; " + date[6:]]
    return "\r\n".join(lines) + "\r\n\r\nHello,\r\nthis is message " + str(n) + ".\r\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("maildir")
    parser.add_argument("--messages", type=int, default=20000)
    parser.add_argument("--hosts", required=True)
    args = parser.parse_args()
    rng = random.Random(20240301)
    with open(args.hosts, encoding="utf-8") as f:
        hosts = [line.strip() for line in f if line.strip()]

    n = 0
    for index, (name, share) in enumerate(FOLDERS):
        count = args.messages - n if index == len(FOLDERS) - 1 else int(args.messages * share)
        folder = args.maildir if name == "INBOX" else os.path.join(args.maildir, "." + name)
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
        with open(os.path.join(folder, "dovecot-uidlist"), "w", encoding="ascii") as uidlist:
            uidlist.write(f"3 V{index + 1} N{count + 1}\n")
            for uid in range(1, count + 1):
                base = f"1709000000.{n}.bench"
                with open(os.path.join(folder, "cur", base + ":2,"), "w", encoding="utf-8", newline="") as out:
                    out.write(message(rng, hosts, n))
                uidlist.write(f"{uid} :{base}\n")
                n += 1


if __name__ == "__main__":
    main()
