#!/usr/bin/env python3
"""Many discoveries in one application process, as a person who leaves the
program open runs them: the application's command driver (the program's own
commands and start-up, a fake shell in place of the windows) discovers in
every cycle a generated Chromium profile, a KeePassXC export, a Dovecot inbox
and the three together. After each cycle, at rest, it reads the process's
resident memory, threads, open descriptors and temporary files. Prints the
figures after the first cycle and the last, their ratio, the largest at rest,
the peak, and whether every answer was the same as the first of its kind.

Asserts nothing. Build first (./test, or the targets vantory_app_driver and
gen_chromium_profile of build/release):

  bench/soak_bench.py [--cycles 50] [--visits 200000] [--rows 10000] [--messages 400]

MALLOC_ARENA_MAX and the other allocator variables of the environment pass
through to the application, so their effect can be compared.
"""
import argparse
import hashlib
import json
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
USER, PASSWORD = "soak", "soak"
# Every answer of a command is awaited at most this long.
ANSWER_TIMEOUT = 600


class AppDriver:
    """vantory_app_driver in `home`: one JSON line in, its lines out."""

    def __init__(self, program, home, tmp):
        env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TMPDIR": tmp}
        env.update({k: v for k, v in os.environ.items() if k.startswith("MALLOC_") or k.startswith("GLIBC_")})
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=open(os.path.join(home, "driver.stderr"), "wb"), env=env)
        self.rest = b""
        while self.read_line().get("kind") != "ready":
            pass

    def read_line(self):
        # An answer line can be tens of megabytes: its chunks are kept apart,
        # only the newest is searched for the line's end, and they are joined
        # once, so reading costs the line's length, not its square.
        chunks = [self.rest]
        end = self.rest.find(b"\n")
        while end < 0:
            ready, _, _ = select.select([self.process.stdout], [], [], ANSWER_TIMEOUT)
            chunk = os.read(self.process.stdout.fileno(), 1 << 20) if ready else b""
            if not chunk:
                raise RuntimeError("the driver ended or fell silent")
            chunks.append(chunk)
            end = chunk.find(b"\n")
        last = chunks.pop()
        self.rest = last[end + 1:]
        return json.loads(b"".join(chunks) + last[:end])

    def call(self, command, args):
        self.process.stdin.write((json.dumps({"window": "main", "command": command, "args": args}) + "\n").encode())
        self.process.stdin.flush()
        while True:
            line = self.read_line()
            if line.get("kind") in ("answer", "unanswered", "error"):
                return line

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def status(pid, *fields):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in fields:
                values[key] = rest.split()[0]
    return values


def at_rest(pid, tmp):
    s = status(pid, "VmRSS", "VmHWM", "Threads")
    return {"rss_mib": int(s["VmRSS"]) / 1024, "peak_mib": int(s["VmHWM"]) / 1024, "threads": int(s["Threads"]),
            "fds": len(os.listdir(f"/proc/{pid}/fd")), "temporary": len(os.listdir(tmp))}


def canonical(value):
    """The answer with the arrays whose order is left open sorted, and
    without the time since an account's last use, which counts on with the
    clock from one discovery to the next."""
    if isinstance(value, list):
        return [canonical(v) for v in value]
    if not isinstance(value, dict):
        return value
    out = {}
    for key, v in value.items():
        if key == "unused" and isinstance(v, dict):
            v = {k: w for k, w in v.items() if k != "value"}
        v = canonical(v)
        if isinstance(v, list) and key in ("accounts", "unmatched_slices", "sources"):
            v = sorted(v, key=lambda item: json.dumps(item, sort_keys=True))
        out[key] = v
    return out


def digest(answer):
    return hashlib.sha256(json.dumps(canonical(answer), sort_keys=True).encode()).hexdigest()


def first_difference(a, b, path="$"):
    """Where two canonical answers first differ, as a path."""
    if type(a) is not type(b):
        return path
    if isinstance(a, dict):
        for key in sorted(set(a) | set(b)):
            if key not in a or key not in b:
                return f"{path}.{key}"
            found = first_difference(a[key], b[key], f"{path}.{key}")
            if found:
                return found
        return None
    if isinstance(a, list):
        for i, (x, y) in enumerate(zip(a, b)):
            found = first_difference(x, y, f"{path}[{i}]")
            if found:
                return found
        return None if len(a) == len(b) else f"{path} (length {len(a)} / {len(b)})"
    return None if a == b else path


def sources(home, export, port):
    profile = {"browser": "chromium", "profile": {"name": "Person 1", "id": "Default", "is_default": True}}
    history = {"type": "browser_history", "config": {"browser_profiles": [profile]}}
    keepass = {"type": "password_manager", "config": {
        "export_file": {"type": "keepass_xc", "details": {"path": export}}, "delete_afterwards": False}}
    inbox = {"type": "email_inbox", "config": {
        "imap_config": {"host": "127.0.0.1", "port": port, "username": USER, "password": PASSWORD,
                        "tls_mode": "plain"}, "include_trash": False, "use_llm": False}}
    run = lambda *kinds: {"bootstrappedDataSources": [{"data_source": k, "source_id": i + 1}  # noqa: E731
                                                      for i, k in enumerate(kinds)],
                          "onProgress": {"__channel": 1}}
    return [("history", run(history)), ("export", run(keepass)), ("inbox", run(inbox)),
            ("all three", run(history, keepass, inbox))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cycles", type=int, default=50)
    parser.add_argument("--visits", type=int, default=200000)
    parser.add_argument("--rows", type=int, default=10000)
    parser.add_argument("--messages", type=int, default=400)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--driver", help="the application's command driver (default: the build's)")
    args = parser.parse_args()
    driver_program = args.driver or os.path.join(args.build, "tests", "tools", "vantory_app_driver")
    generator = os.path.join(args.build, "bench", "gen_chromium_profile")
    for path in (driver_program, generator):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: build first (./test)")
    hosts = os.path.join(ROOT, "bench", "data", "registry_hosts.txt")

    # The profile and the mailbox are made once and kept in the build folder.
    home = os.path.join(args.build, "bench", f"soak-home-{args.visits}")
    if not os.path.exists(os.path.join(home, ".config", "chromium", "Default", "History")):
        subprocess.run([generator, home, "--visits", str(args.visits), "--urls", str(args.visits // 20),
                        "--hosts", hosts], check=True, stdout=subprocess.DEVNULL)
    export = os.path.join(args.build, "bench", f"soak-export-{args.rows}.csv")
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_keepassxc_export.py"), "--rows", str(args.rows),
                    "--out", export], check=True, stdout=subprocess.DEVNULL)
    dovecot = os.path.join(args.build, "bench", f"soak-dovecot-{args.messages}")
    maildir = os.path.join(dovecot, "mail", USER, "Maildir")
    if not os.path.exists(os.path.join(maildir, "dovecot-uidlist")):
        subprocess.run(["rm", "-rf", dovecot], check=True)
        os.makedirs(maildir)
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen_mailbox.py"), maildir, "--messages",
                        str(args.messages), "--hosts", hosts], check=True, stdout=subprocess.DEVNULL)
    peer = os.path.join(ROOT, "scripts", "dovecot-peer")
    started = subprocess.run([peer, "start", dovecot, f"{USER}:{PASSWORD}"], check=True, capture_output=True,
                             text=True).stdout
    port = int(started.split("plain=")[1].split()[0])

    driver = None
    try:
        with tempfile.TemporaryDirectory(prefix="vantory-soak-") as tmp:
            driver = AppDriver(driver_program, home, tmp)
            runs = sources(home, export, port)
            first_answers = {}
            differing = {}
            figures = []
            started_at = time.monotonic()
            for cycle in range(args.cycles):
                for name, call_args in runs:
                    answer = driver.call("vantory_discover", call_args)
                    if not answer.get("ok"):
                        raise RuntimeError(f"{name}: {json.dumps(answer)[:300]}")
                    value = canonical(answer["value"])
                    d = digest(value)
                    first = first_answers.setdefault(name, (d, value))
                    if first[0] != d:
                        count, where = differing.get(name, (0, first_difference(first[1], value)))
                        differing[name] = (count + 1, where)
                figures.append(at_rest(driver.process.pid, tmp))
                if cycle == 0 or (cycle + 1) % 10 == 0 or cycle + 1 == args.cycles:
                    f = figures[-1]
                    print(f"cycle {cycle + 1}: at rest {f['rss_mib']:.1f} MiB, peak {f['peak_mib']:.1f} MiB, "
                          f"{f['threads']} threads, {f['fds']} descriptors, {f['temporary']} temporary files "
                          f"({time.monotonic() - started_at:.0f} s)", file=sys.stderr)
            driver.stop()
            driver = None
    finally:
        if driver:
            driver.process.kill()
        subprocess.run([peer, "stop", dovecot], check=False)

    first, last = figures[0], figures[-1]
    rest = [f["rss_mib"] for f in figures]
    print(f"soak: {args.cycles} cycles of 4 discoveries in one application process (a {args.visits}-visit "
          f"profile, a {args.rows}-row export, a {args.messages}-message inbox, the three together); "
          f"MALLOC_ARENA_MAX={os.environ.get('MALLOC_ARENA_MAX', 'unset')}")
    print(f"  resident at rest: after the first cycle {first['rss_mib']:.1f} MiB, after the last "
          f"{last['rss_mib']:.1f} MiB, ratio {last['rss_mib'] / first['rss_mib']:.2f}; largest "
          f"{max(rest):.1f} MiB (ratio {max(rest) / first['rss_mib']:.2f}), median {statistics.median(rest):.1f} MiB")
    print(f"  peak resident: {last['peak_mib']:.1f} MiB")
    print(f"  threads {first['threads']} -> {last['threads']}, descriptors {first['fds']} -> {last['fds']}, "
          f"temporary files {first['temporary']} -> {last['temporary']}")
    print(f"  answers different from the first of their kind: {sum(n for n, _ in differing.values())} of "
          f"{4 * args.cycles}" + "".join(f"; {name} {n} (first at {where})" for name, (n, where) in differing.items()))


if __name__ == "__main__":
    main()
