#!/usr/bin/env python3
"""Writes a KeePassXC CSV export of generated entries, as the tool writes it.

Every field is quoted, the header too; quotes inside a field are doubled;
notes hold line breaks, commas and quotes; times are UTC with "Z"; LF line
ends and a final line feed. About one row in twenty is a row error (no user
name, an address without a scheme), as in real vaults. The same seed gives
the same file.
"""
import argparse
import random

HEADER = ["Group", "Title", "Username", "Password", "URL", "Notes", "TOTP", "Icon",
          "Last Modified", "Created"]
GROUPS = ["Root", "Root/Work", "Root/Personal", "Root/Finance", "Root/Social", "Recycle Bin"]
WORDS = ("mail shop bank cloud news forum game music video photo travel code wiki "
         "chat social market health books sport learn docs").split()
TLDS = ["com", "org", "net", "de", "io", "co.uk", "fr"]
NOTE_LINES = ["Recovery codes: 1234-5678, 8765-4321", 'Security question: "first pet"',
              "PIN 0000", "Shared with the family", "Card ends in 4242", "Übung macht den Meister"]


def quote(value):
    return '"' + value.replace('"', '""') + '"'


def timestamp(rng):
    return "%04d-%02d-%02dT%02d:%02d:%02dZ" % (
        rng.randint(2012, 2024), rng.randint(1, 12), rng.randint(1, 28),
        rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59))


def entry(rng, i):
    site = "%s%d" % (rng.choice(WORDS), i % 5000)
    domain = "%s.%s" % (site, rng.choice(TLDS))
    kind = rng.random()
    if kind < 0.03:
        url = domain  # no scheme: a row error
    elif kind < 0.04:
        url = "http://192.168.%d.%d/" % (rng.randint(0, 255), rng.randint(1, 254))
    else:
        url = "https://%s%s/%s" % (rng.choice(["", "www.", "login.", "accounts."]), domain,
                                   rng.choice(["", "login", "signin?next=%2F", "account/settings"]))
    if rng.random() < 0.02:
        username = ""  # a row error
    elif rng.random() < 0.5:
        username = "%s.%d@%s" % (rng.choice(["alice", "bob", "carol", "dave"]), i, rng.choice(["example.com", "mail.example.org"]))
    else:
        username = "%s_%d" % (rng.choice(["alice", "bob", "carol", "dave"]), i)
    password = "".join(rng.choice('abcdefghijkmnopqrstuvwxyzABCDEFGH0123456789,"!$%') for _ in range(20))
    notes = "\n".join(rng.sample(NOTE_LINES, rng.randint(1, 3))) if rng.random() < 0.3 else ""
    totp = "otpauth://totp/%s?secret=JBSWY3DPEHPK3PXP" % site if rng.random() < 0.1 else ""
    created = timestamp(rng)
    return [rng.choice(GROUPS), site.capitalize(), username, password, url, notes, totp,
            str(rng.randint(0, 60)), max(created, timestamp(rng)), created]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--rows", type=int, default=100_000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    with open(args.out, "w", encoding="utf-8", newline="\n") as out:
        out.write(",".join(quote(h) for h in HEADER) + "\n")
        for i in range(args.rows):
            out.write(",".join(quote(v) for v in entry(rng, i)) + "\n")


if __name__ == "__main__":
    main()
