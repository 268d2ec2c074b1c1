"""Tests of the registry generator's helpers, on small inline fixtures."""

import unittest

import generate as g

# A few rules in the shape of the public-suffix list, enough for every branch:
# plain, multi-label, wildcard with an exception, and a private section.
SMALL_SUFFIX_LIST = """
// ===BEGIN ICANN DOMAINS===
com
uk
co.uk
io
*.ck
!www.ck
// ===END ICANN DOMAINS===
// ===BEGIN PRIVATE DOMAINS===
github.io
herokuapp.com
// ===END PRIVATE DOMAINS===
"""


def small_psl():
    return g.PublicSuffixList(SMALL_SUFFIX_LIST)


def record(name, hosts, origin="tfa", **kwargs):
    return g.Record(name=name, primary=hosts[0], hosts=list(hosts), origin=origin, **kwargs)


class CleanHostTest(unittest.TestCase):
    def test_table(self):
        cases = [
            ("example.com", "example.com"),
            ("MyHeritage.com", "myheritage.com"),
            ("www.example.com", "example.com"),
            ("https://www.Example.com:443/", "example.com"),
            ("support.faceit.com/", "support.faceit.com"),
            ("example.com.", "example.com"),
            ("  mail.example.co.uk ", "mail.example.co.uk"),
            ("bücher.de", "xn--bcher-kva.de"),
            ("www2.example.com", "www2.example.com"),
            # not hosts: dropped rather than guessed at
            ("gamekult.com/forum", None),
            ("dewrito,net", None),
            ("foo bar.com", None),
            ("user@example.com", None),
            ("example.com:http", None),
            ("localhost", None),
            ("192.168.0.1", None),
            ("-bad.example.com", None),
            ("bad-.example.com", None),
            ("under_score.com", None),
            ("", None),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(g.clean_host(text), expected)


class PublicSuffixListTest(unittest.TestCase):
    def test_suffixes_and_registrable_domains(self):
        psl = small_psl()
        cases = [
            # host, suffix, registrable (all rules), registrable (ICANN only), private
            ("mail.google.com", "com", "google.com", "google.com", False),
            ("www.123-reg.co.uk", "co.uk", "123-reg.co.uk", "123-reg.co.uk", False),
            ("a.b.ck", "b.ck", "a.b.ck", "a.b.ck", False),  # wildcard
            ("www.ck", "ck", "www.ck", "www.ck", False),  # exception to the wildcard
            ("foo.github.io", "github.io", "foo.github.io", "github.io", True),
            ("github.io", "github.io", None, "github.io", True),
            ("example.unknowntld", "unknowntld", "example.unknowntld",
             "example.unknowntld", False),  # the implicit "*" rule
            ("co.uk", "co.uk", None, None, False),
        ]
        for host, suffix, site, icann_site, private in cases:
            with self.subTest(host=host):
                self.assertEqual(psl.public_suffix(host), suffix)
                self.assertEqual(psl.registrable_domain(host), site)
                self.assertEqual(psl.registrable_domain(host, icann_only=True), icann_site)
                self.assertEqual(psl.is_private(host), private)

    def test_ids_from_the_full_list(self):
        psl = g.PublicSuffixList.load(g.DEFAULT_PUBLIC_SUFFIX_LIST)
        cases = [
            ("github.com", "com/github"),
            ("123-reg.co.uk", "co.uk/123-reg"),
            ("mail.google.com", "com/google/mail"),
            ("a.b.example.com", "com/example/b/a"),
            ("x.a.b.example.com", "com/example/b/x.a"),  # deeper labels stay together
            ("foo.github.io", "io/github/foo"),  # ids follow the ICANN suffix
            ("bk.mufg.jp", "jp/mufg/bk"),
        ]
        for host, expected in cases:
            with self.subTest(host=host):
                self.assertEqual(g.build_id(host, psl), expected)

    def test_distinct_hosts_give_distinct_ids_of_two_to_four_parts(self):
        psl = small_psl()
        hosts = ["example.com", "www.ck", "a.b.ck", "b.a.ck", "x.y.z.w.example.com",
                 "x.y.z.w.v.example.com", "y.z.w.x.example.com", "co.uk", "a.co.uk"]
        ids = [g.build_id(h, psl) for h in hosts]
        self.assertEqual(len(set(ids)), len(ids), ids)
        for ident in ids:
            self.assertTrue(2 <= len(ident.split("/")) <= 4, ident)


class NamesAndIdsTest(unittest.TestCase):
    def test_first_holder_keeps_a_name_and_homonyms_get_their_host(self):
        names = [("Foo", "foo.com"), ("Bar", "bar.com"), ("Foo", "foo.de"),
                 ("foo", "foo.fr"), ("Foo", "foo.de")]
        self.assertEqual(g.unique_names(names),
                         ["Foo", "Bar", "Foo (foo.de)", "foo (foo.fr)", "Foo (foo.de, 2)"])

    def test_entries_sharing_a_primary_host_get_distinct_ids(self):
        psl = small_psl()
        entries = [g.Entry(record("Bolt", ["bolt.com"])),
                   g.Entry(record("Bolt Food", ["bolt.com"])),
                   g.Entry(record("Bolt Food", ["bolt.com"])),
                   g.Entry(record("Deep", ["d.c.b.a.com"])),
                   g.Entry(record("Deeper", ["d.c.b.a.com"]))]
        g.assign_ids(entries, psl)
        self.assertEqual([e.id for e in entries],
                         ["com/bolt", "com/bolt/bolt-food", "com/bolt/bolt-food-2",
                          "com/a/b/d.c", "com/a/b/d.c-deeper"])


class ColourTest(unittest.TestCase):
    def test_fallback_colour_is_stable_and_in_range(self):
        # Pinned: a change here recolours every service without a brand colour.
        self.assertEqual(g.stable_color("Example"), g.stable_color("Example"))
        self.assertEqual(g.stable_color("Example"), (163, 52, 178))
        names = ["Example", "Exampel", "Σ Service", ""]
        colours = [g.stable_color(n) for n in names]
        self.assertEqual(len(set(colours)), len(colours))
        for colour in colours:
            self.assertTrue(all(0 <= c <= 255 for c in colour), colour)

    def test_css_colours(self):
        cases = [("#0866FF", (8, 102, 255)), (" #2c3235", (44, 50, 53)),
                 ("#222", (34, 34, 34)), ("0866ff", (8, 102, 255)),
                 ("#12345", None), ("red", None)]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(g.parse_css_color(text), expected)

    def test_brand_colour_needs_a_confirming_domain(self):
        psl = small_psl()
        confirmed_by_site = g.Swatch((1, 1, 1), {"acme"}, {"acme.com"}, "simple-icons")
        other_brand = g.Swatch((2, 2, 2), {"amp"}, {"amp.dev"}, "simple-icons")
        by_label_only = g.Swatch((3, 3, 3), {"widget"}, set(), "brand-colors")
        index = {}
        for swatch in (confirmed_by_site, other_brand, by_label_only):
            for key in swatch.keys:
                index.setdefault(key, []).append(swatch)
        cases = [
            (record("Acme", ["acme.io", "acme.com"]), confirmed_by_site),
            (record("Acme", ["acme.io"]), confirmed_by_site),  # the site spells the name
            (record("Acme", ["acmebank.io"]), None),  # same name, unrelated site
            (record("AMP", ["amp.co.uk"]), None),  # ambiguous name, no site proof
            (record("Widget", ["widget.com"]), by_label_only),
            (record("Widget", ["gadget.com"]), None),
        ]
        for rec, expected in cases:
            with self.subTest(name=rec.name, hosts=rec.hosts):
                self.assertIs(g.pick_brand_color(rec, index, psl), expected)


class MergeTest(unittest.TestCase):
    def test_directories_merge_by_service_not_by_umbrella_host(self):
        tfa = [record("GitHub", ["github.com"]),
               record("Google Drive", ["drive.google.com"]),
               record("Bolt", ["bolt.eu"]),
               record("Steam", ["store.steampowered.com"]),
               record("Mercado Libre", ["mercadolibre.com", "mercadolibre.cl",
                                        "mercadolibre.com.ar"])]
        jdm = [record("GitHub", ["github.com", "docs.github.com"], "jdm"),
               record("Google", ["google.com", "drive.google.com"], "jdm"),
               record("Bolt Food", ["bolt.eu"], "jdm"),
               record("Bolt", ["bolt.eu"], "jdm"),
               record("Steam", ["steampowered.com"], "jdm"),
               record("Mercado Libre Chile", ["mercadolibre.cl"], "jdm"),
               record("Mercado Libre Argentina", ["mercadolibre.com.ar"], "jdm")]
        pairs = {(tfa[t].name, jdm[j].name) for t, j in g.match_directories(tfa, jdm)}
        self.assertEqual(pairs, {("GitHub", "GitHub"), ("Bolt", "Bolt"), ("Steam", "Steam")})

    def test_shared_login_groups_join_services_and_add_sibling_domains(self):
        records = [record("Adobe", ["adobe.com"]), record("Behance", ["behance.net"]),
                   record("Blogger", ["blogger.com"]), record("Google", ["google.com", "blogger.com"]),
                   record("Airbnb", ["airbnb.com"])]
        groups = [g.CredentialGroup(["behance.net", "adobe.com"], ["adobe.com"]),
                  g.CredentialGroup(["blogger.com", "google.com"], ["blogger.com", "google.com"]),
                  g.CredentialGroup(["airbnb.com", "airbnb.de"], ["airbnb.com", "airbnb.de"])]
        stats = {"credential_joins": [], "sibling_domains": 0}
        result = g.join_credential_groups(records, groups, stats)
        by_name = {r.name: r.hosts for r in result}
        # Blogger stays apart: blogger.com is listed twice, so it proves nothing.
        self.assertEqual(by_name, {"Adobe": ["adobe.com", "behance.net"],
                                   "Blogger": ["blogger.com"],
                                   "Google": ["google.com", "blogger.com"],
                                   "Airbnb": ["airbnb.com", "airbnb.de"]})
        self.assertEqual(stats["credential_joins"], [["Adobe", "Behance"]])

    def test_domain_flags(self):
        psl = small_psl()
        entries = [g.Entry(record("Example", ["example.com", "shop.example.com", "shared.com"])),
                   g.Entry(record("Other", ["other.com", "shared.com"])),
                   g.Entry(record("Shop", ["shop.example.com"])),
                   g.Entry(record("Pages", ["pages.github.io", "zendesk.com"])),
                   g.Entry(record("Forums", ["discourse.org", "forum.example.org"],
                                  collection=True))]
        g.settle_domains(entries, psl)
        self.assertEqual([e.domains for e in entries], [
            # shop.example.com is Shop's own host, so Example gives it up
            [("example.com", True), ("shared.com", False)],
            [("other.com", True), ("shared.com", False)],
            [("shop.example.com", False)],
            [("pages.github.io", False), ("zendesk.com", False)],
            [("discourse.org", True), ("forum.example.org", False)],
        ])


class TextTest(unittest.TestCase):
    def test_deletion_texts_link_the_page_and_the_address(self):
        deletion = g.Deletion("hard", "https://example.com/help(1)", "https://example.com/de",
                              "privacy_team@example.com")
        en, de = g.deletion_texts("1. FC *Star*", deletion, "https://example.com/",
                                  "example.com", None)
        self.assertIn("](<https://example.com/help(1)>)", en)
        self.assertIn("](https://example.com/de)", de)
        self.assertIn("[privacy\\_team@example.com](mailto:privacy_team@example.com)", en)
        self.assertIn("1. FC \\*Star\\*", en)
        self.assertFalse(en.startswith("1."))

    def test_without_deletion_data_the_text_points_to_the_website(self):
        en, de = g.deletion_texts("Example", None, "https://www.example.com/", "example.com",
                                  "https://example.com/security")
        for text in (en, de):
            self.assertIn("[example.com](https://www.example.com/)", text)
            self.assertIn("(https://example.com/security)", text)

    def test_urls(self):
        cases = [("https://example.com/a b", "https://example.com/a%20b"),
                 ("https.//example.com/x", "https://example.com/x"),
                 ("example.com/account", "https://example.com/account"),
                 ("http://example.com", "http://example.com"),
                 ("ftp://example.com/", None),
                 ("https://exa mple.com/", None),
                 ("https://example.com:99999/", None),
                 ("https://example.com/{x}", None)]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(g.normalise_url(text), expected)


class ValidateTest(unittest.TestCase):
    def entry(self, **changes):
        entry = {
            "id": "com/example", "name": "Example",
            "description": {"default": "d", "localized": {"de": "d"}},
            "website": "https://example.com/",
            "color": {"r": 0, "g": 0, "b": 0},
            "account_deletion": {"default": "a", "localized": {"de": "a"}},
            "platforms": {"domains": [{"name": "example.com", "include_subdomains": True}],
                          "names": []},
        }
        entry.update(changes)
        return entry

    def test_sound_document_passes(self):
        self.assertEqual(g.validate([self.entry(), self.entry(id="com/other", name="Other")]), [])

    def test_each_fault_is_reported(self):
        bad_domains = {"domains": [{"name": "Example.com"}], "names": []}
        cases = [
            ([self.entry(), self.entry(name="Other")], "duplicate id"),
            ([self.entry(), self.entry(id="com/other")], "duplicate name"),
            ([self.entry(id="example")], "parts"),
            ([self.entry(id="a/b/c/d/e")], "parts"),
            ([self.entry(website="example.com")], "website"),
            ([self.entry(website="mailto:a@example.com")], "website"),
            ([self.entry(color={"r": 256, "g": 0, "b": 0})], "colour"),
            ([self.entry(platforms=bad_domains)], "lower-case host"),
            ([self.entry(description={"default": "d", "localized": {}})], "German"),
        ]
        for document, message in cases:
            with self.subTest(message=message):
                problems = g.validate(document)
                self.assertTrue(any(message in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
