#!/usr/bin/env python3
"""What e-mail that anybody can send costs the application: a discovery of
an inbox of such messages through the command driver (vantory_app_driver:
the program's start-up and commands, a fake shell), a fresh driver per run.
Prints the seconds from the call to the end of its answer line, the
answer's bytes and the driver's peak resident memory (VmHWM). Asserts
nothing.

  bench/hostile_message_bench.py pairs [N]     N messages (1 unless given) of
        about 70 KB: 100 From addresses at distinct domains, 100 To
        addresses, the headers of a mailing, a Subject of 60,000 bytes of its
        own
  bench/hostile_message_bench.py inbox N [--ordinary-subject]
        [--no-unsubscribe] [--page]
        N such messages and, beside them, the ordinary messages of
        tests/support/crafted_mail.py: GitHub and Dropbox accounts in a
        mailbox of their own, and after the N messages two messages to the
        50 members of a team, one from GitHub, one from an unregistered
        domain. Also prints how many of those ordinary accounts the answer
        holds. --ordinary-subject gives the N messages a Subject of ordinary
        length ("Welcome to your new account N"); --no-unsubscribe leaves out
        List-Unsubscribe (their accounts then have a last use). --page also
        hands the answer to the results view in the page test host (the real
        shell and WebKitGTK under an Xvfb of its own, as
        whole_discovery_bench.py does) and prints what the page shows, the
        time to its first results and the web process's peak memory.
  bench/hostile_message_bench.py whole_to      one message whose To list is
        60 MB of bare addresses, fetched whole (the source allows the
        language model, so messages are fetched whole)
  bench/hostile_message_bench.py ordinary [N]  N messages (1,000 unless
        given) of an ordinary mailing: one sender, one recipient

The IMAP server is the tests' scripted peer (tests/support/imap_peer.py),
a thread of this script on 127.0.0.1; it makes the messages first and sends
them as fast as the driver reads. Build first (./test,
or the target vantory_app_driver of build/release, and for --page
vantory_page_host and vantory_web_assets); --build names another tree.
VANTORY_BENCH_CPUS=4-7 pins this script and all it starts (the driver,
the page host) to those CPUs. The answer is written to a temporary file as
it arrives (an older build's may take gigabytes there), never held.
"""
import argparse
import collections
import os
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import crafted_mail  # noqa: E402
from crafted_mail import DATE  # noqa: E402
from imap_peer import ScriptedImap  # noqa: E402
import whole_discovery_bench as whole  # noqa: E402
MAILING = crafted_mail.MAILING + crafted_mail.UNSUBSCRIBE
WIDTH, HEIGHT = whole.WIDTH, whole.HEIGHT


def whole_to_message(uid):
    recipients = []
    size = 0
    i = 0
    while size < 60_000_000:
        address = f"u{i:07d}@example.org"
        recipients.append(address)
        size += len(address) + 2
        i += 1
    return (f"Date: {DATE}\r\nFrom: Shop <noreply@shop.example>\r\nTo: {', '.join(recipients)}\r\n"
            f"Subject: Your order {uid}\r\n{MAILING}Content-Type: multipart/alternative; boundary=b\r\n\r\n"
            "--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n--b--\r\n").encode()


def ordinary_message(uid):
    return (f"Date: {DATE}\r\nFrom: Shop <noreply@shop.example>\r\nTo: me@example.org\r\n"
            f"Subject: Your order {uid} has shipped\r\n{MAILING}\r\nhello\r\n").encode()


def discover(build, mailboxes, use_llm, scratch):
    """A discovery of the scripted server's `mailboxes` through a fresh
    driver; its answer is written to a fixture of the page test host in
    `scratch` as it arrives. (seconds, answer bytes, driver peak MiB,
    fixture, the source the page is to send)."""
    server = ScriptedImap(mailboxes)
    try:
        source = {"source_id": 1, "data_source": {"type": "email_inbox", "config": {
            "imap_config": {"host": "127.0.0.1", "port": server.port, "username": "me", "password": "secret",
                            "tls_mode": "plain"}, "include_trash": False, "use_llm": use_llm}}}
        fixture = os.path.join(scratch, "fixture.json")
        seconds, size, peak, source, _ = whole.driver_answer(build, whole.Input("inbox", "inbox", "inbox", None, None,
                                                                               source), scratch, fixture)
        return seconds, size, peak, fixture, source
    finally:
        server.stop()


def run(args):
    make, use_llm = {"pairs": (crafted_mail.crafted, False), "whole_to": (whole_to_message, True),
                     "ordinary": (ordinary_message, False)}[args.scenario]
    with tempfile.TemporaryDirectory(prefix="vantory-hostile-bench-") as scratch:
        seconds, size, peak, _, _ = discover(args.build, {b"INBOX": [make(uid) for uid in range(1, args.count + 1)]},
                                             use_llm, scratch)
    print(f"{args.scenario} x{args.count}: answered after {seconds:.1f} s, answer {size:,} bytes, "
          f"driver peak {peak:.0f} MiB")


def ordinary_accounts_in(answer_path):
    """How many of the ordinary accounts beside the crafted messages the
    answer holds, and how many there are. An account of one address writes
    it as its one e-mail value right before its service: an address has as
    many accounts as the answer has of that."""
    with open(answer_path, "rb") as f:
        answer = f.read()
    expected = collections.Counter(a for _, _, recipients in crafted_mail.ORDINARY for a in recipients)
    found = sum(min(answer.count(f'"value":"{address}"}}],"usernames":[],"service":'.encode()), n)
                for address, n in expected.items())
    return found, sum(expected.values())


def run_inbox(args):
    """A discovery of an inbox of crafted messages with the ordinary ones
    beside them, through the driver, and with --page in the page."""
    crafted = [crafted_mail.crafted(uid, long_subject=not args.ordinary_subject, unsubscribe=not args.no_unsubscribe)
               for uid in range(1, args.count + 1)]
    ordinary = crafted_mail.ordinary_messages()
    display = None
    try:
        with tempfile.TemporaryDirectory(prefix="vantory-hostile-bench-") as scratch:
            seconds, size, peak, fixture, source = discover(
                args.build, {b"INBOX": crafted + ordinary[2:], b"Accounts": ordinary[:2]}, False, scratch)
            found, total = ordinary_accounts_in(fixture)
            print(f"inbox of {args.count} crafted messages, {'an ordinary' if args.ordinary_subject else 'a long'} "
                  f"Subject, {'without' if args.no_unsubscribe else 'with'} List-Unsubscribe: answered after "
                  f"{seconds:.1f} s, answer {size:,} bytes, driver peak {peak:.0f} MiB; the ordinary accounts "
                  f"beside them: {found} of {total} in the answer", flush=True)
            if args.page:
                display = whole.h.VirtualDisplay(size=f"{WIDTH}x{HEIGHT}x24")
                page = whole.page_figures(args, display, fixture, source)
                print(f"  the page: {page['elements']} elements, {page['visible']} shown at the minimum confidence, "
                      f"{page['cards']} cards in the first results; call -> answer {page['callToAnswerMs'] / 1000:.2f} s, "
                      f"answer -> first results painted {page['paintedNetMs'] / 1000:.2f} s beyond the page's "
                      f"{whole.RESULTS_HOLD_MS} ms hold; web process peak {page['webPeakMiB']:.0f} MiB")
    finally:
        if display:
            display.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=["pairs", "inbox", "whole_to", "ordinary"])
    parser.add_argument("count", nargs="?", type=int)
    parser.add_argument("--ordinary-subject", action="store_true")
    parser.add_argument("--no-unsubscribe", action="store_true")
    parser.add_argument("--page", action="store_true")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.count = args.count or {"pairs": 1, "inbox": 200, "whole_to": 1, "ordinary": 1000}[args.scenario]
    cpus = os.environ.get("VANTORY_BENCH_CPUS")
    if cpus:
        os.sched_setaffinity(0, whole.cpu_list(cpus))  # the driver and the page host inherit it
    load = " ".join(open("/proc/loadavg").read().split()[:3])
    print(f"conditions: {os.cpu_count()} CPUs, pinned to {os.environ.get('VANTORY_BENCH_CPUS') or 'none'}, "
          f"load average {load}, build {args.build}", flush=True)
    return run_inbox(args) if args.scenario == "inbox" else run(args)


if __name__ == "__main__":
    sys.exit(main())
