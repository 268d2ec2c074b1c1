#!/usr/bin/env python3
"""The baseline of the e-mail benchmark: the same IMAP work as a discovery's
fetch, done raw with the standard library and nothing else. Two connections
share the mailbox list and take the next mailbox in turn; each examines it,
searches its UIDs and fetches flags and headers in batches of 200 UIDs.

    raw_imap_fetch.py <port> <user> <password>      (127.0.0.1, plain)

Prints the seconds and the number of header sections read.
"""
import imaplib
import sys
import threading
import time

BATCH = 200
SKIPPED = {"\\Noselect", "\\Trash", "\\Junk", "\\Sent", "\\Drafts"}


def mailboxes(conn):
    _, listed = conn.list('""', "*")
    names = []
    for line in listed:
        text = line.decode()
        attributes = set(text[text.index("(") + 1:text.index(")")].split())
        name = text.rsplit(" ", 1)[1].strip('"')
        if not attributes & SKIPPED:
            names.append(name)
    return names


def worker(port, user, password, names, state, lock):
    conn = imaplib.IMAP4("127.0.0.1", port)
    conn.login(user, password)
    while True:
        with lock:
            if state["next"] >= len(names):
                break
            name = names[state["next"]]
            state["next"] += 1
        conn.select('"' + name + '"', readonly=True)
        _, found = conn.uid("SEARCH", "ALL")
        uids = found[0].split()
        for at in range(0, len(uids), BATCH):
            uid_set = b",".join(uids[at:at + BATCH]).decode()
            _, data = conn.uid("FETCH", uid_set, "(FLAGS BODY.PEEK[HEADER])")
            headers = sum(1 for part in data if isinstance(part, tuple))
            with lock:
                state["headers"] += headers
    conn.logout()


def main():
    port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    start = time.monotonic()
    listing = imaplib.IMAP4("127.0.0.1", port)
    listing.login(user, password)
    names = mailboxes(listing)
    state = {"next": 0, "headers": 0}
    lock = threading.Lock()
    threads = [threading.Thread(target=worker, args=(port, user, password, names, state, lock)) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    listing.logout()
    print(f"{time.monotonic() - start:.3f} {state['headers']}")


if __name__ == "__main__":
    main()
