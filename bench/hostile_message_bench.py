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
  bench/hostile_message_bench.py inbox N [--shape long|ordinary|sixteen]
        [--ordinary-subject] [--no-unsubscribe] [--ordinary-after] [--page]
        N crafted messages of a shape of tests/support/crafted_mail.py
        (SHAPES; "long" unless given, --ordinary-subject is "ordinary") and,
        beside them, the ordinary messages of that file: the person's
        GitHub, Dropbox and shop accounts in a mailbox of their own (with
        --ordinary-after: in the inbox, after the crafted ones), and after
        the N messages welcomes to teams of 50: one from GitHub and one from
        an unregistered domain (ORDINARY), and one from each for every
        Subject of SCRIPT_SUBJECTS (Japanese, Russian, ASCII).
        --no-unsubscribe leaves out List-Unsubscribe (the crafted accounts
        then have a last use). Prints the answer's bytes beside what the
        e-mail source counted it would add at most (its log), what the log
        says was left out, and how many of the ordinary accounts the answer
        holds: the person's, the teams', and per Subject. --page also hands
        the answer to the results view in the page test host (the real shell
        and WebKitGTK under an Xvfb of its own, as whole_discovery_bench.py
        does) and prints what the page shows, the time to its first results
        and the web process's peak memory.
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
import os
import re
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
    driver (its log in `scratch`/driver.stderr); its answer is written to a
    fixture of the page test host in `scratch` as it arrives. (seconds,
    answer bytes, driver peak MiB, fixture, the source the page is to
    send)."""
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


def accounts_in(answer, expected):
    """How many of the accounts of `expected` ((domain, name, addresses)
    entries) the answer holds, and how many there are. An account of one
    address writes it as its one e-mail value right before its service,
    whose name follows the service's origins."""
    found = 0
    service = b',"value":{"name":'
    for _, name, addresses in expected:
        for address in addresses:
            head = f'"value":"{address}"}}],"usernames":[],"service":'.encode()
            at = answer.find(head)
            while at >= 0:
                named = answer.find(service, at)
                if answer.startswith(f'"{name}"'.encode(), named + len(service)):
                    found += 1
                    break
                at = answer.find(head, at + 1)
    return found, sum(len(addresses) for _, _, addresses in expected)


def logged(scratch):
    """What the e-mail source's log says: the bytes it counted its slices
    would add at most, and what it left out."""
    with open(os.path.join(scratch, "driver.stderr"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    counted = sum(int(n) for n in re.findall(r"which add at most (\d+) bytes", log))
    left_out = re.findall(r"would have added: (.*)$", log, re.MULTILINE)
    return counted, left_out


def run_inbox(args):
    """A discovery of an inbox of crafted messages with the ordinary ones
    beside them, through the driver, and with --page in the page."""
    shape = dict(crafted_mail.SHAPES[args.shape], unsubscribe=not args.no_unsubscribe)
    crafted = [crafted_mail.crafted(uid, **shape) for uid in range(1, args.count + 1)]
    person = crafted_mail.ORDINARY[:2] + crafted_mail.SHOPS
    person_messages = crafted_mail.ordinary_messages()[:2] + crafted_mail.shop_messages()
    after = crafted_mail.ordinary_messages()[2:] + crafted_mail.script_messages()
    if args.ordinary_after:
        mailboxes = {b"INBOX": crafted + person_messages + after}
    else:
        mailboxes = {b"INBOX": crafted + after, b"Accounts": person_messages}
    display = None
    # The e-mail source tells in its log what it counted and left out.
    os.environ["VANTORY_LOG"] = "info"
    try:
        with tempfile.TemporaryDirectory(prefix="vantory-hostile-bench-") as scratch:
            seconds, size, peak, fixture, source = discover(args.build, mailboxes, False, scratch)
            counted, left_out = logged(scratch)
            with open(fixture, "rb") as f:
                answer = f.read()
            print(f"inbox of {args.count} crafted messages of the shape {args.shape!r}, "
                  f"{'without' if args.no_unsubscribe else 'with'} List-Unsubscribe, the person's accounts "
                  f"{'after them' if args.ordinary_after else 'in a mailbox beside them'}: answered after "
                  f"{seconds:.1f} s, answer {size:,} bytes, driver peak {peak:.0f} MiB", flush=True)
            print(f"  counted by the e-mail source: at most {counted:,} bytes "
                  f"({counted / size if size else 0:.2f} x the answer)")
            for line in left_out:
                print(f"  left out: {line}")
            found, total = accounts_in(answer, person)
            print(f"  the person's accounts (GitHub, Dropbox, shops): {found} of {total} in the answer")
            found, total = accounts_in(answer, crafted_mail.ORDINARY[2:])
            print(f"  the team's accounts after the crafted messages: {found} of {total}")
            for domain, name, subject, members in crafted_mail.script_teams():
                service = "GitHub" if domain == "github.com" else domain
                found, total = accounts_in(answer, [(domain, service, members)])
                print(f"  a team welcomed by {domain} with {name} ({len(subject.encode())} bytes): {found} of {total}")
            if args.page:
                display = whole.h.VirtualDisplay(size=f"{WIDTH}x{HEIGHT}x24")
                page = whole.page_figures(args, display, fixture, source)
                print(f"  the page: {page['elements']} elements, {page['visible']} shown at the minimum confidence, "
                      f"{page['cards']} cards in the first results; call -> answer {page['callToAnswerMs'] / 1000:.2f} s, "
                      f"answer -> first results painted {page['paintedNetMs'] / 1000:.2f} s beyond the page's "
                      f"{whole.RESULTS_HOLD_MS} ms hold; web process peak {page['webPeakMiB']:.0f} MiB")
    finally:
        os.environ.pop("VANTORY_LOG", None)
        if display:
            display.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=["pairs", "inbox", "whole_to", "ordinary"])
    parser.add_argument("count", nargs="?", type=int)
    parser.add_argument("--shape", choices=sorted(crafted_mail.SHAPES), default="long")
    parser.add_argument("--ordinary-subject", action="store_true")
    parser.add_argument("--ordinary-after", action="store_true")
    parser.add_argument("--no-unsubscribe", action="store_true")
    parser.add_argument("--page", action="store_true")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    if args.ordinary_subject:
        args.shape = "ordinary"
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
