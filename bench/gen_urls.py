#!/usr/bin/env python3
"""Writes a list of browser-history-style web addresses, one per line.

Every seed host appears once as its home page; the rest are generated visits:
sub-domains, paths, queries and fragments, with a share of international
domain names, IPv4 and IPv6 hosts, ports, credentials, upper case and
characters that need percent-encoding. The same seed gives the same list.
"""
import argparse
import random
import sys

WORDS = (
    "account accounts login signin signup settings security profile user users "
    "help support docs api v1 v2 en de fr search results item items product "
    "products cart checkout order orders news article blog post posts tag tags "
    "category static assets img images js css download downloads share watch "
    "video videos dashboard admin billing invoices messages inbox notifications "
    "auth oauth2 authorize callback verify reset password two-factor mfa"
).split()
SUBDOMAINS = ["www", "accounts", "login", "m", "api", "app", "mail", "support", "my", "secure"]
EXTENSIONS = ["", "", "", ".html", ".php", ".aspx", ".json", ".jpg"]
QUERY_KEYS = ["q", "id", "page", "ref", "utm_source", "utm_medium", "utm_campaign", "lang",
              "session", "redirect_uri", "state", "sort", "filter", "s", "t"]
IDN_LABELS = ["bücher", "münchen", "straße", "café", "ñandú", "пример", "испытание",
              "例え", "テスト", "παράδειγμα", "δοκιμή", "مثال", "실례", "測試", "приклад"]
IDN_TLDS = ["de", "com", "org", "рф", "jp", "gr", "net"]
UNICODE_TEXT = ["é", "ü", "ß", "日本", "Ж", "ç", "€", "😀"]


def ident(rng):
    kind = rng.random()
    if kind < 0.4:
        return str(rng.randrange(1, 10**rng.randint(1, 9)))
    if kind < 0.6:
        return "%x" % rng.getrandbits(rng.choice([32, 64, 128]))
    return "-".join(rng.choice(WORDS) for _ in range(rng.randint(1, 5)))


def host(rng, seeds):
    kind = rng.random()
    if kind < 0.03:
        return "%s.%s" % (rng.choice(IDN_LABELS), rng.choice(IDN_TLDS))
    if kind < 0.05:
        return "%d.%d.%d.%d" % (rng.choice([10, 192, 172, 127]), rng.randrange(256),
                                rng.randrange(256), rng.randrange(1, 255))
    if kind < 0.06:
        return "[2001:db8:%x::%x]" % (rng.randrange(0x10000), rng.randrange(1, 0x10000))
    name = rng.choice(seeds)
    if rng.random() < 0.5:
        name = rng.choice(SUBDOMAINS) + "." + name
    if rng.random() < 0.05:
        name = "".join(c.upper() if rng.random() < 0.3 else c for c in name)
    return name


def path(rng):
    segments = [ident(rng) if rng.random() < 0.3 else rng.choice(WORDS)
                for _ in range(rng.choice([0, 1, 1, 2, 2, 3, 3, 4, 5, 6]))]
    if rng.random() < 0.05 and segments:
        segments[-1] += rng.choice([" ", "%20", "(1)"]) + rng.choice(UNICODE_TEXT)
    text = "/" + "/".join(segments)
    if segments:
        text += rng.choice(EXTENSIONS) if rng.random() < 0.8 else "/"
    return text


def query(rng):
    params = []
    for _ in range(rng.randint(1, 5)):
        key = rng.choice(QUERY_KEYS)
        value = ident(rng)
        roll = rng.random()
        if key == "q" or roll < 0.1:
            value = rng.choice(["+", "%20", " "]).join(rng.choice(WORDS) for _ in range(3))
        elif key == "redirect_uri":
            value = "https%3A%2F%2F" + rng.choice(WORDS) + ".example%2Fcb"
        elif roll < 0.15:
            value += rng.choice(UNICODE_TEXT)
        params.append("%s=%s" % (key, value))
    return "?" + "&".join(params)


def visit(rng, seeds):
    scheme = "https" if rng.random() < 0.85 else "http"
    authority = host(rng, seeds)
    if rng.random() < 0.01:
        authority = "user:secret@" + authority
    if rng.random() < 0.03:
        authority += ":" + str(rng.choice([8080, 8443, 3000, 443, 80, 81]))
    url = scheme + "://" + authority + path(rng)
    if rng.random() < 0.5:
        url += query(rng)
    if rng.random() < 0.1:
        url += "#" + rng.choice(WORDS + ["top", "section-2", "L120", "!/inbox"])
    return url


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--hosts", required=True, help="seed host names, one per line")
    parser.add_argument("--count", type=int, default=50000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", help="output file (default: standard output)")
    args = parser.parse_args()

    with open(args.hosts, encoding="utf-8") as f:
        seeds = [line.strip() for line in f if line.strip()]
    rng = random.Random(args.seed)
    urls = ["https://%s/" % h for h in seeds][: args.count]
    while len(urls) < args.count:
        urls.append(visit(rng, seeds))
    rng.shuffle(urls)

    out = open(args.out, "w", encoding="utf-8") if args.out else sys.stdout
    with out:
        out.write("".join(u + "\n" for u in urls))


if __name__ == "__main__":
    main()
