#!/usr/bin/env python3
"""Builds the service registry document from public data sets.

Reads the data sets in --sources (one folder each, described by its SOURCE.md)
and writes services.json and registry-notices.json into --out. Only facts are
taken over (names, hosts, web addresses, colours, categories, difficulty
grades, deletion links and addresses); every text is written here from
templates. Same input, same bytes.

Standard library only, so that it runs wherever Python 3 does.
"""

from __future__ import annotations

import argparse
import colorsys
import hashlib
import json
import re
import sys
import unicodedata
import urllib.parse
from collections import defaultdict
from dataclasses import dataclass, field
from pathlib import Path

# The data sets live beside the generator, so that it runs from the project
# alone; the output goes where the build embeds it.
HERE = Path(__file__).resolve().parent
DEFAULT_SOURCES = HERE / "sources"
DEFAULT_PUBLIC_SUFFIX_LIST = DEFAULT_SOURCES / "public-suffix-list" / "public_suffix_list.dat"
DEFAULT_OUT = HERE.parent.parent / "libs" / "core" / "data"

MIN_ID_PARTS = 2
MAX_ID_PARTS = 4

# Fallback colours share one saturation and lightness so that they look like
# a family and stay readable on light and dark backgrounds.
FALLBACK_SATURATION = 0.55
FALLBACK_LIGHTNESS = 0.45

# jdm entries that collect independent third-party servers running the same
# software; their hosts are not one operator's, so they never join other
# services by host and never claim subdomains. The value is their own host.
SOFTWARE_COLLECTIONS = {
    "Discourse": "discourse.org",
    "Matrix": "matrix.org",
}

# Hosts of help desks, status pages and site builders that many companies rent
# a subdomain of: a subdomain there says nothing about the service of the
# registrable domain, so none of these claims its subdomains.
SHARED_PLATFORM_DOMAINS = frozenset({
    "atlassian.net", "freshdesk.com", "freshservice.com", "gitbook.io",
    "github.io", "helpscoutdocs.com", "helpshift.com",
    "intercom.help", "kayako.com", "myshopify.com", "notion.site",
    "readme.io", "readthedocs.io", "salesforce.com", "force.com",
    "service-now.com", "statuspage.io", "typeform.com", "uservoice.com",
    "wixsite.com", "wordpress.com", "zendesk.com", "zohodesk.com",
})

# Same display name in both directories, yet different companies.
DISTINCT_HOMONYMS = frozenset({
    ("Capsule", "capsule.com"),  # a CRM in one, a pharmacy in the other
})

# Brand names that colour data sets use for several unrelated brands; a
# match on one of these needs the colour set's own domain as proof.
AMBIGUOUS_BRAND_KEYS = frozenset({
    "ada", "amp", "axios", "cobalt", "gleam", "max", "nebula", "o2", "pix",
    "swift", "zola",
})

# Colour data sets point at these hosts for many unrelated brands (code
# hosting, wikis, design tools), so a match there confirms nothing.
GENERIC_SOURCE_DOMAINS = frozenset({
    "behance.net", "brandfetch.com", "dribbble.com", "dropbox.com",
    "figma.com", "github.com", "githubusercontent.com", "gitlab.com",
    "google.com", "medium.com", "wikimedia.org", "wikipedia.org",
    "youtube.com",
})


# ---------------------------------------------------------------------------
# Hosts and the public-suffix list

_LABEL = re.compile(r"^(?!-)[a-z0-9-]{1,63}(?<!-)$")
_SCHEME = re.compile(r"^[a-z][a-z0-9+.-]*://")


def clean_host(text: str) -> str | None:
    """The host a domain entry stands for, or None when the entry is malformed.

    Lower-cased, without scheme, port, trailing slash, trailing dot or a
    leading "www."; internationalised names in their ASCII form. An entry
    with a real path, a comma, a space or another stray character is not a
    host and is dropped rather than guessed at.
    """
    s = text.strip().lower()
    s = _SCHEME.sub("", s)
    s = s.rstrip("/")
    if re.search(r"[/?#@,;\s\\]", s):
        return None
    host, sep, port = s.partition(":")
    if sep and not port.isdigit():
        return None
    host = host.rstrip(".")
    if host.startswith("www."):
        host = host[4:]
    if not host.isascii():
        try:
            host = ".".join(
                label.encode("idna").decode("ascii") for label in host.split(".")
            )
        except UnicodeError:
            return None
    labels = host.split(".")
    if len(labels) < 2 or not all(_LABEL.match(label) for label in labels):
        return None
    if labels[-1].isdigit():  # an IPv4 address, not a domain
        return None
    return host


def host_of_url(url: str) -> str | None:
    match = re.match(r"^(?:[a-z][a-z0-9+.-]*:)?//([^/?#]+)", url.strip(), re.I)
    return clean_host(match.group(1)) if match else None


class PublicSuffixList:
    """The public-suffix rules, with the section (ICANN or private) of each."""

    ICANN = "icann"
    PRIVATE = "private"

    def __init__(self, text: str):
        self._rules: dict[str, str] = {}
        self._exceptions: dict[str, str] = {}
        section = self.ICANN
        for raw in text.splitlines():
            line = raw.strip()
            if "===BEGIN ICANN DOMAINS===" in line:
                section = self.ICANN
            elif "===BEGIN PRIVATE DOMAINS===" in line:
                section = self.PRIVATE
            if not line or line.startswith("//"):
                continue
            rule = _rule_to_ascii(line.split()[0].lower())
            if rule is None:
                continue
            if rule.startswith("!"):
                self._exceptions[rule[1:]] = section
            else:
                self._rules[rule] = section

    @classmethod
    def load(cls, path: Path) -> "PublicSuffixList":
        return cls(path.read_text(encoding="utf-8"))

    def _prevailing(self, labels: list[str], icann_only: bool) -> tuple[int, str | None]:
        """Length in labels of the public suffix, and the section of its rule."""

        def usable(section: str) -> bool:
            return not icann_only or section == self.ICANN

        for n in range(len(labels), 0, -1):
            candidate = ".".join(labels[-n:])
            section = self._exceptions.get(candidate)
            if section and usable(section):
                return n - 1, section
        best: tuple[int, str | None] = (1, None)  # the implicit "*" rule
        for n in range(1, len(labels) + 1):
            candidate = ".".join(labels[-n:])
            section = self._rules.get(candidate)
            if section and usable(section):
                best = (n, section)
            if n >= 2:
                section = self._rules.get("*." + ".".join(labels[-(n - 1):]))
                if section and usable(section):
                    best = (n, section)
        return best

    def public_suffix(self, host: str, icann_only: bool = False) -> str:
        labels = host.split(".")
        n, _ = self._prevailing(labels, icann_only)
        return ".".join(labels[-n:])

    def registrable_domain(self, host: str, icann_only: bool = False) -> str | None:
        """The public suffix plus one label; None for a public suffix itself."""
        labels = host.split(".")
        n, _ = self._prevailing(labels, icann_only)
        if len(labels) <= n:
            return None
        return ".".join(labels[-(n + 1):])

    def is_private(self, host: str) -> bool:
        """Whether the host is, or lies under, a suffix from the private section."""
        _, section = self._prevailing(host.split("."), icann_only=False)
        return section == self.PRIVATE


def _rule_to_ascii(rule: str) -> str | None:
    if rule.isascii():
        return rule
    prefix = "!" if rule.startswith("!") else ""
    labels = rule[len(prefix):].split(".")
    try:
        return prefix + ".".join(
            label if label == "*" else label.encode("idna").decode("ascii")
            for label in labels
        )
    except UnicodeError:
        return None


def id_parts(host: str, psl: PublicSuffixList) -> list[str]:
    """The id of a host: its public suffix, then its labels from the right.

    mail.google.com gives com/google/mail and 123-reg.co.uk gives
    co.uk/123-reg. Labels beyond the fourth part stay together in the last
    part, in host order, so distinct hosts always give distinct ids.
    """
    suffix = psl.public_suffix(host, icann_only=True)
    if host == suffix:
        parts = list(reversed(host.split(".")))
    else:
        parts = [suffix] + list(reversed(host[: -len(suffix) - 1].split(".")))
    if len(parts) > MAX_ID_PARTS:
        parts = parts[: MAX_ID_PARTS - 1] + [".".join(reversed(parts[MAX_ID_PARTS - 1:]))]
    return parts


def build_id(host: str, psl: PublicSuffixList) -> str:
    return "/".join(id_parts(host, psl))


# ---------------------------------------------------------------------------
# Names and colours

def normalise_name(name: str) -> str:
    """A key for comparing brand names: ASCII letters and digits only."""
    text = unicodedata.normalize("NFKD", name)
    text = "".join(c for c in text if not unicodedata.combining(c)).casefold()
    text = text.replace("&", "and").replace("+", "plus")
    return re.sub(r"[^a-z0-9]", "", text)


def name_variants(name: str) -> set[str]:
    """Comparison keys of a display name, also without bracketed remarks."""
    keys = {normalise_name(name)}
    bare = re.sub(r"\s*[\[(][^\])]*[\])]", "", name).strip()
    if bare:
        keys.add(normalise_name(bare))
    keys.discard("")
    return keys


def unique_names(names: list[tuple[str, str]]) -> list[str]:
    """Display names made unique across entries.

    `names` lists (name, primary host) in priority order. The first holder of
    a name keeps it; later homonyms (also those differing only in letter case)
    get their host appended, as in "Foo (foo.de)", and a number when even that
    is taken.
    """
    taken: set[str] = set()
    result = []
    for name, host in names:
        candidate = name
        if candidate.casefold() in taken:
            candidate = f"{name} ({host})"
            counter = 2
            while candidate.casefold() in taken:
                candidate = f"{name} ({host}, {counter})"
                counter += 1
        taken.add(candidate.casefold())
        result.append(candidate)
    return result


def stable_color(name: str) -> tuple[int, int, int]:
    """A colour derived from the name alone: the same name, the same colour."""
    digest = hashlib.sha256(name.encode("utf-8")).digest()
    hue = int.from_bytes(digest[:2], "big") / 65536
    r, g, b = colorsys.hls_to_rgb(hue, FALLBACK_LIGHTNESS, FALLBACK_SATURATION)
    return round(r * 255), round(g * 255), round(b * 255)


def parse_css_color(text: str) -> tuple[int, int, int] | None:
    value = text.strip().lstrip("#")
    if re.fullmatch(r"[0-9a-fA-F]{3}", value):
        value = "".join(c * 2 for c in value)
    if not re.fullmatch(r"[0-9a-fA-F]{6}", value):
        return None
    return int(value[0:2], 16), int(value[2:4], 16), int(value[4:6], 16)


# ---------------------------------------------------------------------------
# Web addresses and Markdown

_SAFE_URL = re.compile(r"^https?://[^\s<>\"\\^`{|}]+$")


def normalise_url(text: str) -> str | None:
    """An absolute http(s) address, repairing the two slips seen in the data."""
    url = text.strip()
    url = re.sub(r"^(https?)\.//", r"\1://", url)  # "https.//"
    if not re.match(r"^[a-z][a-z0-9+.-]*:", url, re.I):
        url = "https://" + url
    url = url.replace(" ", "%20")
    return url if is_web_url(url) else None


def is_web_url(url: str) -> bool:
    """Sanity check of an absolute http(s) address with a proper host."""
    if not _SAFE_URL.match(url):
        return False
    try:
        parts = urllib.parse.urlsplit(url)
        _ = parts.port  # raises on a bad port
    except ValueError:
        return False
    if parts.scheme not in ("http", "https") or parts.username or parts.password:
        return False
    host = parts.hostname or ""
    return clean_host(host) is not None and host == host.lower()


_MARKDOWN_SPECIAL = re.compile(r"([\\`*_\[\]<>!&|~#])")


def md_text(text: str) -> str:
    """Text that CommonMark shows literally."""
    return _MARKDOWN_SPECIAL.sub(r"\\\1", text)


def md_link(label: str, url: str) -> str:
    destination = f"<{url}>" if "(" in url or ")" in url else url
    return f"[{md_text(label)}]({destination})"


# ---------------------------------------------------------------------------
# Texts

# Topic of each category of the two-factor directory, in English and German,
# as it fits "an online service for ...".
CATEGORY_TOPICS = {
    "backup": ("backup and sync", "Datensicherung und Synchronisation"),
    "banking": ("banking", "Bankgeschäfte"),
    "betting": ("betting", "Wetten"),
    "cloud": ("cloud computing", "Cloud-Computing"),
    "communication": ("communication", "Kommunikation"),
    "creativity": ("creative work", "kreatives Arbeiten"),
    "crowdfunding": ("crowdfunding", "Crowdfunding"),
    "cryptocurrencies": ("cryptocurrencies", "Kryptowährungen"),
    "developer": ("software development", "Softwareentwicklung"),
    "domains": ("domain names", "Domainnamen"),
    "education": ("education", "Bildung"),
    "email": ("e-mail", "E-Mail"),
    "entertainment": ("entertainment", "Unterhaltung"),
    "finance": ("finance", "Finanzen"),
    "food": ("food and meals", "Essen und Lebensmittel"),
    "gaming": ("gaming", "Spiele"),
    "government": ("government services", "Behördenangelegenheiten"),
    "health": ("health", "Gesundheit"),
    "hosting": ("web hosting and servers", "Webhosting und Server"),
    "identity": ("identity management", "Identitätsverwaltung"),
    "insurance": ("insurance", "Versicherungen"),
    "investing": ("investing", "Geldanlage"),
    "iot": ("connected devices", "vernetzte Geräte"),
    "legal": ("legal services", "Rechtsdienstleistungen"),
    "marketing": ("marketing and analytics", "Marketing und Analyse"),
    "other": None,
    "payments": ("payments", "Zahlungen"),
    "postal": ("post and shipping", "Post und Versand"),
    "remote": ("remote access", "Fernzugriff"),
    "retail": ("shopping", "das Einkaufen"),
    "security": ("security", "Sicherheit"),
    "social": ("social networking", "soziale Vernetzung"),
    "task": ("task management", "Aufgabenverwaltung"),
    "tickets": ("tickets and events", "Tickets und Veranstaltungen"),
    "transport": ("transport", "Verkehr und Mobilität"),
    "travel": ("travel and accommodation", "Reisen und Unterkünfte"),
    "universities": ("university studies", "Studium und Hochschule"),
    "utilities": ("utilities such as energy and water", "Versorgungsleistungen wie Strom und Wasser"),
    "vpn": ("VPN access", "VPN-Zugänge"),
}

DIFFICULTIES = ("easy", "medium", "hard", "impossible", "limited")


def join_words(words: list[str], conjunction: str) -> str:
    if len(words) <= 1:
        return "".join(words)
    return ", ".join(words[:-1]) + f" {conjunction} " + words[-1]


def description_texts(name: str, host: str, categories: list[str]) -> tuple[str, str]:
    topics = [CATEGORY_TOPICS[c] for c in categories if CATEGORY_TOPICS.get(c)]
    if topics:
        en = join_words([t[0] for t in topics], "and")
        de = join_words([t[1] for t in topics], "und")
        return (f"{name} is an online service for {en} ({host}).",
                f"{name} ist ein Onlinedienst für {de} ({host}).")
    return (f"{name} is an online service ({host}).",
            f"{name} ist ein Onlinedienst ({host}).")


def deletion_texts(name: str, deletion: "Deletion | None", website: str, host: str,
                   settings_url: str | None) -> tuple[str, str]:
    """Markdown instructions for closing an account, English and German.

    No sentence starts with the name, so a name such as "1. FC" can never be
    read as a list item.
    """
    n = md_text(name)
    if deletion is None:
        en = [f"There are no specific instructions yet for deleting an account with {n}. "
              f"Sign in at {md_link(host, website)} and look in the account or privacy "
              "settings for an option to close the account. If there is none, ask the "
              "service's support to delete your account and the data stored with it."]
        de = [f"Für das Löschen eines Kontos bei {n} gibt es noch keine eigene Anleitung. "
              f"Melden Sie sich auf {md_link(host, website)} an und suchen Sie in den Konto- "
              "oder Datenschutzeinstellungen nach einer Möglichkeit, das Konto zu schließen. "
              "Gibt es keine, bitten Sie den Kundendienst, Ihr Konto und die dazu "
              "gespeicherten Daten zu löschen."]
        if settings_url:
            en.append(f"The security settings of your account are on {md_link('this page', settings_url)}.")
            de.append(f"Die Sicherheitseinstellungen Ihres Kontos erreichen Sie {md_link('über diese Seite', settings_url)}.")
        return "\n\n".join(en), "\n\n".join(de)

    url_en, url_de = deletion.url, deletion.url_de or deletion.url
    grade = deletion.difficulty
    if grade == "easy":
        en = [f"You can delete your account with {n} yourself in a few simple steps: "
              f"{md_link('go to the deletion page', url_en)}."]
        de = [f"Ihr Konto bei {n} können Sie ganz einfach selbst löschen: "
              f"{md_link('zur Löschseite', url_de)}."]
    elif grade == "medium":
        en = [f"You can delete your account with {n} yourself, but it takes a few more steps "
              f"than usual: {md_link('go to the deletion page', url_en)}."]
        de = [f"Ihr Konto bei {n} können Sie selbst löschen, allerdings sind dafür einige "
              f"Schritte mehr als üblich nötig: {md_link('zur Löschseite', url_de)}."]
    elif grade == "hard":
        en = [f"You cannot delete your account with {n} yourself; the service's support has "
              f"to do it for you. {md_link('How to get in touch', url_en)}."]
        de = [f"Ihr Konto bei {n} können Sie nicht selbst löschen; das muss der Kundendienst "
              f"für Sie erledigen. {md_link('So nehmen Sie Kontakt auf', url_de)}."]
    elif grade == "impossible":
        en = [f"As far as is known, an account with {n} cannot be deleted. "
              f"{md_link('More information', url_en)}."]
        de = [f"Soweit bekannt, lässt sich ein Konto bei {n} nicht löschen. "
              f"{md_link('Weitere Informationen', url_de)}."]
    else:  # limited
        en = [f"An account with {n} is deleted only if a data-protection law gives you the "
              f"right to have it deleted. {md_link('How to ask for deletion', url_en)}."]
        de = [f"Ein Konto bei {n} wird nur dann gelöscht, wenn Ihnen ein Datenschutzgesetz "
              f"das Recht auf Löschung gibt. {md_link('So beantragen Sie die Löschung', url_de)}."]
    if deletion.email:
        mail = md_link(deletion.email, "mailto:" + deletion.email)
        if grade in ("easy", "medium"):
            en.append(f"You can also ask for deletion by e-mail to {mail}.")
            de.append(f"Sie können die Löschung auch per E-Mail an {mail} beantragen.")
        else:
            en.append(f"To ask for deletion by e-mail, write to {mail}.")
            de.append(f"Um die Löschung per E-Mail zu beantragen, schreiben Sie an {mail}.")
    return "\n\n".join(en), "\n\n".join(de)


# ---------------------------------------------------------------------------
# Source records

@dataclass
class Deletion:
    difficulty: str
    url: str
    url_de: str | None
    email: str | None


@dataclass
class Record:
    """One service of one directory, or several merged into one."""
    name: str
    primary: str
    hosts: list[str]
    origin: str  # "tfa" (two-factor directory), "jdm" (deletion directory) or "both"
    website: str | None = None
    categories: list[str] = field(default_factory=list)
    deletion: Deletion | None = None
    collection: bool = False
    aliases: list[str] = field(default_factory=list)  # the other directory's name
    joined_names: list[str] = field(default_factory=list)  # services joined by a shared login


def load_json(path: Path):
    with path.open(encoding="utf-8") as f:
        return json.load(f)


def dedupe(items):
    return list(dict.fromkeys(items))


def load_two_factor(folder: Path, stats: dict) -> list[Record]:
    records = []
    for entry in load_json(folder / "entries.json"):
        raw = [entry["domain"]] + entry.get("additional-domains", [])
        hosts = dedupe(h for h in map(clean_host, raw) if h)
        stats["dropped_hosts"] += sum(1 for h in raw if clean_host(h) is None)
        if not hosts:
            continue
        website = normalise_url(entry["url"]) if "url" in entry else None
        records.append(Record(
            name=entry["name"].strip(), primary=hosts[0], hosts=hosts, origin="tfa",
            website=website or f"https://{hosts[0]}/",
            categories=[c for c in entry.get("categories", []) if c in CATEGORY_TOPICS],
        ))
    return records


_EMAIL = re.compile(r"^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$")


def jdm_primary(name: str, hosts: list[str], deletion_url: str, psl: PublicSuffixList) -> str:
    """The service's own host among the hosts of a deletion-directory entry.

    The first listed host is often a help or sign-in subdomain, so prefer the
    listed registrable domain of the deletion page; when that page sits on
    another company's site (League of Legends on riotgames.com), a listed
    registrable domain that spells the name, then any listed registrable
    domain, then a host of the deletion page's site, then the first host.
    """
    if name in SOFTWARE_COLLECTIONS:
        return SOFTWARE_COLLECTIONS[name]
    url_host = host_of_url(deletion_url)
    url_site = psl.registrable_domain(url_host, icann_only=True) if url_host else None
    apexes = [h for h in hosts if psl.registrable_domain(h, icann_only=True) == h]
    if url_site in apexes:
        return url_site
    names = name_variants(name)
    named = [h for h in apexes if site_keys(h, psl) & names]
    if named or apexes:
        return (named or apexes)[0]
    same_site = [h for h in hosts if psl.registrable_domain(h, icann_only=True) == url_site]
    return same_site[0] if same_site else hosts[0]


def site_keys(site: str, psl: PublicSuffixList) -> set[str]:
    """Name keys a registrable domain spells: "aboutme" and "about" for about.me."""
    suffix = psl.public_suffix(site, icann_only=True)
    keys = {normalise_name(site)}
    if site != suffix:
        keys.add(normalise_name(site[: -len(suffix) - 1]))
    return keys


def load_deletion_directory(folder: Path, psl: PublicSuffixList, stats: dict) -> list[Record]:
    records = []
    for entry in load_json(folder / "sites.json"):
        name = entry["name"].strip()
        url = normalise_url(entry.get("url", ""))
        hosts = dedupe(h for h in map(clean_host, entry.get("domains", [])) if h)
        stats["dropped_hosts"] += sum(1 for h in entry.get("domains", []) if clean_host(h) is None)
        if url is None:
            stats["dropped_deletion_urls"] += 1
        if not hosts and url:
            hosts = [h for h in [host_of_url(url)] if h]
        if not hosts:
            continue
        primary = jdm_primary(name, hosts, url or "", psl)
        hosts = dedupe([primary] + hosts)
        email = entry.get("email", "").strip()
        url_de = normalise_url(entry["url_de"]) if entry.get("url_de") else None
        deletion = None
        if url and entry.get("difficulty") in DIFFICULTIES:
            deletion = Deletion(entry["difficulty"], url, url_de,
                                email if _EMAIL.match(email) else None)
        records.append(Record(
            name=name, primary=primary, hosts=hosts, origin="jdm", deletion=deletion,
            collection=name in SOFTWARE_COLLECTIONS,
        ))
    return records


# ---------------------------------------------------------------------------
# Merging

def match_directories(tfa: list[Record], jdm: list[Record]) -> list[tuple[int, int]]:
    """Pairs (two-factor index, deletion index) that describe one service.

    Strongest evidence first: the same name with a shared host; the same
    primary host; each side listing the other's primary host; the deletion
    entry's primary host among the two-factor entry's hosts; the same name
    alone (both lists curate their display names). A host merely listed by an
    umbrella entry (Google's list holds drive.google.com) is no evidence.
    Within one level a side with several equally good partners is ambiguous
    and stays unmatched there.
    """
    by_host = defaultdict(list)
    by_name = defaultdict(list)
    for j, rec in enumerate(jdm):
        by_name[rec.name.casefold()].append(j)
        if rec.collection:
            continue
        for h in rec.hosts:
            by_host[h].append(j)

    scores: dict[tuple[int, int], int] = {}
    for t, rec in enumerate(tfa):
        tfa_hosts = set(rec.hosts)
        candidates = set(by_name.get(rec.name.casefold(), []))
        for h in rec.hosts:
            candidates.update(by_host.get(h, []))
        for j in candidates:
            other = jdm[j]
            same_name = other.name.casefold() == rec.name.casefold()
            shared = bool(tfa_hosts & set(other.hosts)) and not other.collection
            if same_name and shared and (other.name, other.primary) not in DISTINCT_HOMONYMS:
                score = 5
            elif shared and rec.primary == other.primary:
                score = 4
            elif shared and other.primary in tfa_hosts and rec.primary in other.hosts:
                score = 3
            elif shared and other.primary in tfa_hosts:
                score = 2
            elif same_name and (other.name, other.primary) not in DISTINCT_HOMONYMS:
                score = 1
            else:
                continue
            scores[(t, j)] = score

    matched_t: set[int] = set()
    matched_j: set[int] = set()
    pairs = []
    for level in (5, 4, 3, 2, 1):
        level_pairs = sorted(p for p, s in scores.items() if s == level
                             and p[0] not in matched_t and p[1] not in matched_j)
        per_t = defaultdict(int)
        per_j = defaultdict(int)
        for t, j in level_pairs:
            per_t[t] += 1
            per_j[j] += 1
        for t, j in level_pairs:
            if per_t[t] == 1 and per_j[j] == 1:
                pairs.append((t, j))
                matched_t.add(t)
                matched_j.add(j)
    return pairs


def merge_pair(tfa: Record, jdm: Record) -> Record:
    return Record(
        name=tfa.name, primary=tfa.primary, hosts=dedupe(tfa.hosts + jdm.hosts),
        origin="both", website=tfa.website, categories=tfa.categories,
        deletion=jdm.deletion, aliases=[jdm.name] if jdm.name != tfa.name else [],
    )


@dataclass
class CredentialGroup:
    domains: list[str]      # every domain of the group
    preferred: list[str]    # where the merged account lives ("to" of a from/to group)


def load_credential_groups(folder: Path) -> list[CredentialGroup]:
    groups = []
    for path in sorted(folder.glob("shared-credentials*.json")):
        for group in load_json(path):
            if "shared" in group:
                domains = group["shared"]
                preferred = domains
            else:
                domains = group.get("from", []) + group.get("to", [])
                preferred = group.get("to", [])
            clean = dedupe(h for h in map(clean_host, domains) if h)
            clean_preferred = [h for h in map(clean_host, preferred) if h]
            if len(clean) >= 2:
                groups.append(CredentialGroup(clean, clean_preferred))
    return groups


def join_credential_groups(records: list[Record], groups: list[CredentialGroup],
                           stats: dict) -> list[Record]:
    """Joins services whose hosts share one login, and gives each group's
    remaining domains to the service that holds the group.

    A group domain counts for a service only when no other service lists it,
    so a host shared by two entries cannot chain unrelated services.
    """
    owners = defaultdict(set)
    for i, rec in enumerate(records):
        if rec.collection:
            continue
        for h in rec.hosts:
            owners[h].add(i)

    parent = list(range(len(records)))

    def find(i: int) -> int:
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    group_members = []
    for group in groups:
        members = sorted({next(iter(owners[d])) for d in group.domains if len(owners[d]) == 1})
        group_members.append(members)
        for other in members[1:]:
            parent[find(other)] = find(members[0])

    clusters = defaultdict(list)
    for i in range(len(records)):
        clusters[find(i)].append(i)

    # The service that holds a preferred ("to") domain leads its cluster;
    # otherwise the one with both directories' data, then the most hosts.
    preferred_hosts = {h for g in groups for h in g.preferred}

    def lead_key(i: int):
        rec = records[i]
        return (rec.primary not in preferred_hosts, rec.origin != "both",
                rec.origin != "tfa", -len(rec.hosts), rec.name)

    merged_of: dict[int, Record] = {}
    result = []
    for root in sorted(clusters):
        members = sorted(clusters[root], key=lead_key)
        lead = records[members[0]]
        if len(members) > 1:
            stats["credential_joins"].append([records[m].name for m in members])
            for m in members[1:]:
                other = records[m]
                lead.hosts = dedupe(lead.hosts + other.hosts)
                lead.joined_names += [other.name] + other.joined_names
                lead.categories = dedupe(lead.categories + other.categories)
                if lead.deletion is None:
                    lead.deletion = other.deletion
        for m in members:
            merged_of[m] = lead
        result.append(lead)

    for group, members in zip(groups, group_members):
        if not members:
            continue
        lead = merged_of[members[0]]
        extra = [d for d in group.domains if not owners[d] and d not in lead.hosts]
        lead.hosts += extra
        stats["sibling_domains"] += len(extra)
    return result


# ---------------------------------------------------------------------------
# Colours

@dataclass
class Swatch:
    color: tuple[int, int, int]
    keys: set[str]
    sites: set[str]  # registrable domains that confirm the brand
    source: str


def load_simple_icons(folder: Path, psl: PublicSuffixList) -> list[Swatch]:
    swatches = []
    for icon in load_json(folder / "simple-icons.json"):
        variants = [icon] + [dict(icon, **dup) for dup in icon.get("aliases", {}).get("dup", [])]
        for k, variant in enumerate(variants):
            color = parse_css_color(variant.get("hex", ""))
            if color is None:
                continue
            keys = name_variants(variant["title"])
            if k == 0:
                keys.add(normalise_name(icon["slug"]))
                aliases = icon.get("aliases", {})
                for alias in aliases.get("aka", []) + list(aliases.get("loc", {}).values()):
                    keys |= name_variants(alias)
            sites = set()
            for url in (variant.get("source", ""), variant.get("guidelines", "")):
                host = host_of_url(url)
                site = psl.registrable_domain(host, icann_only=True) if host else None
                if site:
                    sites.add(site)
            swatches.append(Swatch(color, keys, sites, "simple-icons"))
    return swatches


def load_brand_colors(folder: Path) -> list[Swatch]:
    table = load_json(folder / "brandColors.json")
    swatches = []
    for key in sorted(table):
        base = re.match(r"^(.*)-\d+$", key)
        if base and base.group(1) in table:
            continue  # a further palette colour; the unsuffixed key is the brand's first
        color = parse_css_color(table[key])
        if color:
            swatches.append(Swatch(color, {normalise_name(key)}, set(), "brand-colors"))
    return swatches


def pick_brand_color(rec: Record, swatches_by_key: dict[str, list[Swatch]],
                     psl: PublicSuffixList) -> Swatch | None:
    """The brand colour of a service: a name match that a domain confirms.

    A colour set's own domain (the registrable domain of its source or
    guidelines page) confirms when the service lists it. Otherwise the brand
    key must spell the service's own registrable domain, as "adobe" for
    adobe.com or "aboutme" for about.me; names known to stand for several
    brands need the first kind of proof. The service's own names count, not
    those of services joined into it by a shared login.
    """
    sites = {psl.registrable_domain(h, icann_only=True) for h in rec.hosts}
    sites.discard(None)
    own_site = psl.registrable_domain(rec.primary, icann_only=True) or rec.primary
    own_keys = site_keys(own_site, psl)
    by_site, by_label = [], []
    for name in [rec.name] + rec.aliases:
        for key in sorted(name_variants(name)):
            for swatch in swatches_by_key.get(key, []):
                confirming = swatch.sites & sites
                if confirming - GENERIC_SOURCE_DOMAINS or own_site in confirming:
                    by_site.append(swatch)
                elif key in own_keys and key not in AMBIGUOUS_BRAND_KEYS:
                    by_label.append(swatch)
    for swatch in by_site + by_label:
        if swatch.source == "simple-icons":
            return swatch
    return (by_site + by_label)[0] if by_site + by_label else None


# ---------------------------------------------------------------------------
# Entries

@dataclass
class Entry:
    record: Record
    id: str = ""
    name: str = ""
    domains: list[tuple[str, bool]] = field(default_factory=list)
    color: tuple[int, int, int] = (0, 0, 0)
    brand_color: bool = False


def assign_ids(entries: list[Entry], psl: PublicSuffixList) -> None:
    """Ids from each entry's primary host. Where entries share a primary host,
    the first (in priority order) gets the plain id and the others add their
    name as a further part, as com/nintendo/nintendo-network-id."""
    used: set[str] = set()
    for e in entries:
        chosen = build_id(e.record.primary, psl)
        if chosen in used:
            parts = id_parts(e.record.primary, psl)
            slug = re.sub(r"[^a-z0-9]+", "-", normalise_ascii(e.record.name)).strip("-") or "service"
            if len(parts) < MAX_ID_PARTS:
                parts = parts + [slug]
            else:
                parts = parts[:-1] + [parts[-1] + "-" + slug]
            base = "/".join(parts)
            chosen, counter = base, 2
            while chosen in used:
                chosen = f"{base}-{counter}"
                counter += 1
        used.add(chosen)
        e.id = chosen


def normalise_ascii(text: str) -> str:
    text = unicodedata.normalize("NFKD", text)
    return "".join(c for c in text if not unicodedata.combining(c)).encode("ascii", "ignore").decode().lower()


def settle_domains(entries: list[Entry], psl: PublicSuffixList) -> None:
    """Final host lists and their include_subdomains flags.

    A host that one entry has as its primary host and others merely list
    (drive.google.com: Google Drive's own, also in Google's long list) stays
    with that entry alone, so it resolves to the narrower service. A
    registrable domain includes its subdomains only when one entry alone
    lists it and it is neither a shared platform nor under a private suffix.
    """
    primary_of = defaultdict(set)
    for i, e in enumerate(entries):
        primary_of[e.record.primary].add(i)
    hosts_of = []
    for e in entries:
        hosts = [h for h in e.record.hosts
                 if h == e.record.primary or len(primary_of.get(h, ())) != 1]
        hosts_of.append(hosts)
    listed_by = defaultdict(set)
    for i, hosts in enumerate(hosts_of):
        for h in hosts:
            listed_by[h].add(i)
    for e, hosts in zip(entries, hosts_of):
        e.domains = [(h, includes_subdomains(h, e, listed_by, psl)) for h in hosts]


def includes_subdomains(host: str, entry: Entry, listed_by: dict, psl: PublicSuffixList) -> bool:
    if entry.record.collection and host != entry.record.primary:
        return False
    if len(listed_by[host]) != 1:
        return False
    if psl.is_private(host):
        return False
    site = psl.registrable_domain(host)
    return site == host and site not in SHARED_PLATFORM_DOMAINS


def entry_json(e: Entry, psl: PublicSuffixList, settings_urls: dict[str, str]) -> dict:
    rec = e.record
    host = rec.primary
    website = rec.website or f"https://{host}/"
    desc_en, desc_de = description_texts(rec.name, host, rec.categories)
    settings_url = None
    if rec.deletion is None:
        for h in rec.hosts:
            site = psl.registrable_domain(h, icann_only=True)
            settings_url = settings_urls.get(h) or settings_urls.get(site or "")
            if settings_url:
                break
    del_en, del_de = deletion_texts(rec.name, rec.deletion, website, host, settings_url)
    return {
        "id": e.id,
        "name": e.name,
        "description": {"default": desc_en, "localized": {"de": desc_de}},
        "website": website,
        "color": {"r": e.color[0], "g": e.color[1], "b": e.color[2]},
        "account_deletion": {"default": del_en, "localized": {"de": del_de}},
        "platforms": {
            "domains": [{"name": h, "include_subdomains": inc} for h, inc in e.domains],
            "names": [],
        },
    }


def load_settings_urls(folder: Path) -> dict[str, str]:
    urls = {}
    path = folder / "change-password-URLs.json"
    if path.exists():
        for domain, url in load_json(path).items():
            host = clean_host(domain)
            clean = normalise_url(url)
            if host and clean:
                urls[host] = clean
    return urls


# ---------------------------------------------------------------------------
# Validation

def validate(document: list[dict]) -> list[str]:
    """Problems that would make the program refuse the document, or make
    entries unreachable. Empty when the document is sound."""
    problems = []
    ids = set()
    names = set()
    for entry in document:
        ident = entry["id"]
        parts = ident.split("/")
        if not MIN_ID_PARTS <= len(parts) <= MAX_ID_PARTS or not all(parts):
            problems.append(f"{ident}: id must have {MIN_ID_PARTS} to {MAX_ID_PARTS} parts")
        if ident in ids:
            problems.append(f"{ident}: duplicate id")
        ids.add(ident)
        if entry["name"] in names:
            problems.append(f"{ident}: duplicate name {entry['name']!r}")
        names.add(entry["name"])
        if not is_web_url(entry["website"]):
            problems.append(f"{ident}: website {entry['website']!r} is not an absolute http(s) address")
        for component in "rgb":
            value = entry["color"][component]
            if not isinstance(value, int) or not 0 <= value <= 255:
                problems.append(f"{ident}: colour component {component} out of range")
        domains = entry["platforms"]["domains"]
        if not domains:
            problems.append(f"{ident}: no domains")
        for domain in domains:
            if clean_host(domain["name"]) != domain["name"]:
                problems.append(f"{ident}: {domain['name']!r} is not a lower-case host name")
        for key in ("description", "account_deletion"):
            if not entry[key]["default"] or not entry[key]["localized"].get("de"):
                problems.append(f"{ident}: {key} lacks an English or German text")
    return problems


# ---------------------------------------------------------------------------
# Notices

# Licence names as SPDX identifiers, keyed by how SOURCE.md spells them.
LICENCE_IDS = {"MIT": "MIT", "CC0 1.0 Universal": "CC0-1.0"}


def notice_record(folder: Path) -> dict:
    """Attribution of one data set, from its SOURCE.md and licence file."""
    source = (folder / "SOURCE.md").read_text(encoding="utf-8")
    repository = re.search(r"Repository:\s*(?:https?://)?github\.com/(\S+)", source)
    package = re.search(r"Package:\s*npm\s*`([^`]+)`\s*version\s*([0-9][^\s,(]*)", source)
    commit = re.search(r"Commit:\s*[0-9a-f]+\s*\((\d{4}-\d{2}-\d{2})", source)
    licence = re.search(r"Licence:\s*([^(\n]+?)\s*(?:\(|$)", source, re.M)
    if package:
        name, version = package.group(1), package.group(2)
    else:
        name = repository.group(1).rstrip(".,") if repository else folder.name
        version = commit.group(1) if commit else "data"
    licence_name = licence.group(1).strip().rstrip(".") if licence else ""
    licence_files = sorted(p for p in folder.iterdir() if p.name.upper().startswith("LICEN"))
    text = licence_files[0].read_text(encoding="utf-8") if licence_files else ""
    return {
        "name": name,
        "version": version,
        "license": LICENCE_IDS.get(licence_name, licence_name),
        "licenseText": text,
    }


# ---------------------------------------------------------------------------
# Driver

def generate(sources: Path, psl: PublicSuffixList) -> tuple[list[dict], list[dict], dict]:
    stats = {"dropped_hosts": 0, "dropped_deletion_urls": 0, "credential_joins": [],
             "sibling_domains": 0}
    tfa = load_two_factor(sources / "twofactorauth", stats)
    jdm = load_deletion_directory(sources / "jdm", psl, stats)
    pairs = match_directories(tfa, jdm)
    stats["pairs"] = len(pairs)
    paired_t = {t for t, _ in pairs}
    paired_j = {j for _, j in pairs}
    records = [merge_pair(tfa[t], jdm[j]) for t, j in pairs]
    records += [r for t, r in enumerate(tfa) if t not in paired_t]
    records += [r for j, r in enumerate(jdm) if j not in paired_j]

    pm = sources / "apple-password-manager-resources"
    records = join_credential_groups(records, load_credential_groups(pm), stats)
    settings_urls = load_settings_urls(pm)

    # Priority for contested names and ids: entries whose name spells their
    # own site (Tisséo for tisseo.fr), then those with both directories' data,
    # then two-factor entries, then the rest; ties by name.
    origin_rank = {"both": 0, "tfa": 1, "jdm": 2}

    def spells_site(r: Record) -> bool:
        site = psl.registrable_domain(r.primary, icann_only=True) or r.primary
        return bool(site_keys(site, psl) & name_variants(r.name))

    records.sort(key=lambda r: (not spells_site(r), origin_rank[r.origin], r.collection,
                                r.name.casefold(), r.name, r.primary))
    entries = [Entry(r) for r in records]
    assign_ids(entries, psl)
    for e, name in zip(entries, unique_names([(e.record.name, e.record.primary) for e in entries])):
        e.name = name
    settle_domains(entries, psl)

    swatches_by_key = defaultdict(list)
    used_sources = set()
    swatches = (load_simple_icons(sources / "simple-icons", psl)
                + load_brand_colors(sources / "brand-colors"))
    for swatch in swatches:
        for key in sorted(swatch.keys):
            swatches_by_key[key].append(swatch)
    for e in entries:
        swatch = pick_brand_color(e.record, swatches_by_key, psl)
        if swatch:
            e.color, e.brand_color = swatch.color, True
            used_sources.add(swatch.source)
        else:
            e.color = stable_color(e.name)

    entries.sort(key=lambda e: e.id)
    document = [entry_json(e, psl, settings_urls) for e in entries]

    notice_folders = ["twofactorauth", "jdm", "apple-password-manager-resources"]
    notice_folders += sorted(used_sources)
    notices = [notice_record(sources / folder) for folder in notice_folders]

    stats["entries"] = len(document)
    stats["domains"] = sum(len(d["platforms"]["domains"]) for d in document)
    stats["distinct_domains"] = len({x["name"] for d in document for x in d["platforms"]["domains"]})
    stats["subdomain_domains"] = sum(x["include_subdomains"] for d in document
                                     for x in d["platforms"]["domains"])
    stats["with_deletion"] = sum(1 for e in entries if e.record.deletion)
    stats["with_brand_color"] = sum(1 for e in entries if e.brand_color)
    stats["with_german"] = sum(1 for d in document
                               if d["description"]["localized"].get("de")
                               and d["account_deletion"]["localized"].get("de"))
    stats["two_factor"] = len(tfa)
    stats["deletion_directory"] = len(jdm)
    return document, notices, stats


def document_text(document: list[dict]) -> str:
    lines = [json.dumps(entry, ensure_ascii=False, separators=(",", ":")) for entry in document]
    return "[\n" + ",\n".join(lines) + "\n]\n"


def notices_text(notices: list[dict]) -> str:
    return json.dumps(notices, ensure_ascii=False, indent=2) + "\n"


def check_output(files: dict[str, str], out: Path) -> int:
    """Compares what would be written with the files in `out`."""
    stale = [name for name, text in files.items()
             if not (out / name).is_file() or (out / name).read_bytes() != text.encode("utf-8")]
    for name in stale:
        print(f"differs: {name} is not what the generator writes from its sources;"
              f" run tools/registry/generate.py and commit the result", file=sys.stderr)
    return 1 if stale else 0


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sources", type=Path, default=DEFAULT_SOURCES,
                        help="folder with the data sets, one subfolder each (default: sources/ beside"
                             " this script)")
    parser.add_argument("--out", type=Path, default=DEFAULT_OUT,
                        help="folder for services.json and registry-notices.json (default: the"
                             " project's libs/core/data)")
    parser.add_argument("--public-suffix-list", type=Path, default=DEFAULT_PUBLIC_SUFFIX_LIST,
                        help="public-suffix list (default: sources/public-suffix-list/)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail when the files in --out differ from what would be"
                             " written")
    args = parser.parse_args(argv)

    psl = PublicSuffixList.load(args.public_suffix_list)
    document, notices, stats = generate(args.sources, psl)
    problems = validate(document)
    if problems:
        for problem in problems:
            print("invalid:", problem, file=sys.stderr)
        return 1
    files = {"services.json": document_text(document), "registry-notices.json": notices_text(notices)}
    if args.check:
        return check_output(files, args.out)
    args.out.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (args.out / name).write_text(text, encoding="utf-8")

    print(f"entries:                    {stats['entries']}"
          f" (two-factor {stats['two_factor']}, deletion {stats['deletion_directory']},"
          f" merged pairs {stats['pairs']}, joined by shared logins"
          f" {sum(len(j) - 1 for j in stats['credential_joins'])})")
    print(f"domains:                    {stats['domains']} ({stats['distinct_domains']} distinct,"
          f" {stats['subdomain_domains']} with subdomains, {stats['sibling_domains']} from shared"
          f" logins, {stats['dropped_hosts']} malformed dropped)")
    print(f"entries with deletion link: {stats['with_deletion']}")
    print(f"entries with brand colour:  {stats['with_brand_color']}")
    print(f"entries with German texts:  {stats['with_german']}")
    print(f"notices:                    {len(notices)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
