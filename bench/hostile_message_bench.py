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
VANTORY_BENCH_CPUS=4-7 pins the driver to those CPUs.
"""
import argparse
import collections
import json
import os
import re
import select
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import crafted_mail  # noqa: E402
from crafted_mail import DATE  # noqa: E402
from imap_peer import ScriptedImap  # noqa: E402
import whole_discovery_bench as whole  # noqa: E402
TIMEOUT = 1800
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


def peak_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def run(build, scenario, count):
    make, use_llm = {"pairs": (crafted_mail.crafted, False), "whole_to": (whole_to_message, True),
                     "ordinary": (ordinary_message, False)}[scenario]
    server = ScriptedImap({b"INBOX": [make(uid) for uid in range(1, count + 1)]})
    try:
        return discover(build, server.port, use_llm)
    finally:
        server.stop()


def discover(build, port, use_llm):
    with tempfile.TemporaryDirectory() as scratch:
        env = {"HOME": scratch, "XDG_DATA_HOME": os.path.join(scratch, "data"), "TMPDIR": scratch,
               "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "VANTORY_LOG": "error"}
        command = [os.path.join(build, "tests", "tools", "vantory_app_driver")]
        if os.environ.get("VANTORY_BENCH_CPUS"):
            command = ["taskset", "-c", os.environ["VANTORY_BENCH_CPUS"]] + command
        driver = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        try:
            lines = driver.stdout
            while json.loads(lines.readline()).get("kind") != "ready":
                pass
            imap = {"host": "127.0.0.1", "port": port, "username": "me", "password": "secret",
                    "tls_mode": "plain"}
            source = {"source_id": 1, "data_source": {"type": "email_inbox", "config": {
                "imap_config": imap, "include_trash": False, "use_llm": use_llm}}}
            call = {"window": "main", "command": "vantory_discover",
                    "args": {"bootstrappedDataSources": [source], "onProgress": {"__channel": 1}}}
            started = time.monotonic()
            driver.stdin.write((json.dumps(call) + "\n").encode())
            driver.stdin.flush()
            # Lines are counted as they pass, never held: an answer may be gigabytes.
            fd = lines.fileno()
            line_bytes, head, answer = 0, b"", None
            while answer is None:
                ready, _, _ = select.select([fd], [], [], TIMEOUT)
                chunk = os.read(fd, 1 << 20) if ready else b""
                if not chunk:
                    raise RuntimeError("the driver ended or fell silent")
                while chunk:
                    end = chunk.find(b"\n")
                    part = chunk if end < 0 else chunk[:end + 1]
                    if len(head) < 64:
                        head += part[:64]
                    line_bytes += len(part)
                    chunk = chunk[len(part):]
                    if end >= 0:
                        if head.startswith(b'{"kind":"answer"'):
                            answer = (time.monotonic() - started, line_bytes, head)
                        line_bytes, head = 0, b""
            seconds, size, head = answer
            peak = peak_mib(driver.pid)
            driver.stdin.close()
            driver.wait(timeout=120)
        finally:
            driver.kill()
    ok = re.search(rb'"ok":(true|false)', head)
    return seconds, size, peak, ok.group(1).decode() if ok else "?"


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
    server = ScriptedImap({b"INBOX": crafted + ordinary[2:], b"Accounts": ordinary[:2]})
    source = {"source_id": 1, "data_source": {"type": "email_inbox", "config": {
        "imap_config": {"host": "127.0.0.1", "port": server.port, "username": "me", "password": "secret",
                        "tls_mode": "plain"}, "include_trash": False, "use_llm": False}}}
    item = whole.Input("inbox", "inbox", "inbox", None, None, source)
    display = None
    try:
        with tempfile.TemporaryDirectory(prefix="vantory-hostile-bench-") as scratch:
            fixture = os.path.join(scratch, "fixture.json")
            seconds, size, peak, source, _ = whole.driver_answer(args.build, item, scratch, fixture)
            found, total = ordinary_accounts_in(fixture)
            print(f"inbox of {args.count} crafted messages, {'an ordinary' if args.ordinary_subject else 'a long'} "
                  f"Subject, {'without' if args.no_unsubscribe else 'with'} List-Unsubscribe: answered after "
                  f"{seconds:.1f} s, answer {size:,} bytes, driver peak {peak:.0f} MiB; the ordinary accounts "
                  f"beside them: {found} of {total} in the answer", flush=True)
            if args.page:
                server.stop()
                server = None
                display = whole.h.VirtualDisplay(size=f"{WIDTH}x{HEIGHT}x24")
                page = whole.page_figures(args, display, fixture, source)
                print(f"  the page: {page['elements']} elements, {page['visible']} shown at the minimum confidence, "
                      f"{page['cards']} cards in the first results; call -> answer {page['callToAnswerMs'] / 1000:.2f} s, "
                      f"answer -> first results painted {page['paintedNetMs'] / 1000:.2f} s beyond the page's "
                      f"{whole.RESULTS_HOLD_MS} ms hold; web process peak {page['webPeakMiB']:.0f} MiB")
    finally:
        if server:
            server.stop()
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
    load = " ".join(open("/proc/loadavg").read().split()[:3])
    print(f"conditions: {os.cpu_count()} CPUs, pinned to {os.environ.get('VANTORY_BENCH_CPUS') or 'none'}, "
          f"load average {load}, build {args.build}", flush=True)
    if args.scenario == "inbox":
        return run_inbox(args)
    seconds, size, peak, ok = run(args.build, args.scenario, args.count)
    print(f"{args.scenario} x{args.count}: answered (ok {ok}) after {seconds:.1f} s, answer {size:,} bytes, "
          f"driver peak {peak:.0f} MiB")


if __name__ == "__main__":
    sys.exit(main())
