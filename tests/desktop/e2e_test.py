"""The application end to end on a real display over real sources: a
KeePassXC export written by keepassxc-cli, Chromium, Edge and Firefox
profiles under a private HOME, and a Dovecot inbox over TLS. A person's
way through it: configure each source kind, discover, browse the results
and their details, read the errors of the run, change the language; and
filter rules edited in their window, kept across a restart and applied to
the next discovery. An IMAP server of the test's own lists a mailbox whose
name is not UTF-8, which no real server here does on demand, and an inbox
of crafted messages beside ordinary ones. A screenshot of each view stays
in the artefacts folder."""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import page_driver as d  # noqa: E402
import crafted_mail  # noqa: E402
from imap_peer import ScriptedImap  # noqa: E402

PROGRAM = os.environ["VANTORY_APP_UNDER_TEST"]
DOVECOT_PEER = os.path.join(ROOT, "scripts", "dovecot-peer")
MAIL_PASSWORD = "Pl4nted-Passw0rd"

display = d.DisplayModule()
setUpModule = display.start
tearDownModule = display.stop


# --- Real sources ------------------------------------------------------------

def chromium_time(unix_seconds):
    """Microseconds since 1601-01-01."""
    return (unix_seconds + 11_644_473_600) * 1_000_000


DAY = 86_400
NOW = int(time.time())


def write_chromium_history(path, visits, broken=False):
    """A "History" database as Chromium writes it (the tables the reader
    needs). Broken: the address table lacks its address column, so the visits
    can be counted but not read."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    db = sqlite3.connect(path)
    urls = "id INTEGER PRIMARY KEY AUTOINCREMENT,title LONGVARCHAR" if broken else \
        "id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER DEFAULT 0 NOT NULL," \
        "typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL"
    db.executescript(f"""
        CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
        CREATE TABLE urls({urls});
        CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,
                            from_visit INTEGER,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,
                            visit_duration INTEGER DEFAULT 0 NOT NULL);
    """)
    for i, (url, at) in enumerate(visits, 1):
        if broken:
            db.execute("INSERT INTO urls(id, title) VALUES(?, 'title')", (i,))
        else:
            db.execute("INSERT INTO urls(id, url, title, visit_count, last_visit_time) VALUES(?, ?, 'title', 1, 0)",
                       (i, url))
        db.execute("INSERT INTO visits(url, visit_time, transition) VALUES(?, ?, 805306368)", (i, chromium_time(at)))
    db.commit()
    db.close()


def write_chromium_profiles(data_dir, profiles):
    """Profiles {id: (name, visits, broken)} of a Chromium-family browser."""
    cache = {pid: {"active_time": 1.0, "name": name, "is_using_default_name": True}
             for pid, (name, _, _) in profiles.items()}
    os.makedirs(data_dir, exist_ok=True)
    with open(os.path.join(data_dir, "Local State"), "w") as f:
        json.dump({"profile": {"info_cache": cache, "last_used": "Default"}}, f)
    for pid, (_, visits, broken) in profiles.items():
        write_chromium_history(os.path.join(data_dir, pid, "History"), visits, broken)


def write_firefox_profile(home, directory, name, visits):
    root = os.path.join(home, ".mozilla", "firefox")
    os.makedirs(os.path.join(root, directory))
    with open(os.path.join(root, "profiles.ini"), "w") as f:
        f.write(f"[Profile0]\nName={name}\nIsRelative=1\nPath={directory}\nDefault=1\n")
    db = sqlite3.connect(os.path.join(root, directory, "places.sqlite"))
    db.executescript("""
        CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR,
                                 visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,
                                 typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL,
                                 last_visit_date INTEGER, guid TEXT);
        CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,
                                        visit_date INTEGER, visit_type INTEGER, session INTEGER);
    """)
    for i, (url, at) in enumerate(visits, 1):
        db.execute("INSERT INTO moz_places(id, url, title, visit_count, guid) VALUES(?, ?, 'title', 1, ?)",
                   (i, url, f"guid{i}"))
        db.execute("INSERT INTO moz_historyvisits(from_visit, place_id, visit_date, visit_type, session) "
                   "VALUES(0, ?, ?, 1, 0)", (i, at * 1_000_000))
    db.commit()
    db.close()


def xml_escaped(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def keepassxc_export(scratch, csv, entries):
    """A CSV export written by keepassxc-cli from a database of these entries
    (title, user name, address, last modified); None where the tool is missing."""
    if not shutil.which("keepassxc-cli"):
        return None
    os.makedirs(scratch, exist_ok=True)
    xml = ['<?xml version="1.0" encoding="utf-8" standalone="yes"?>',
           "<KeePassFile><Meta><Generator>vantory tests</Generator><DatabaseName>tests</DatabaseName></Meta>",
           "<Root><Group><UUID>AAAAAAAAAAAAAAAAAAAAAA==</UUID><Name>Root</Name>"]
    for i, (title, user, url, modified) in enumerate(entries):
        xml.append(f"<Entry><UUID>AAAAAAAAAAAAAAAAAAAAA{'BCDEFGHIJKLMNOP'[i]}==</UUID>"
                   f"<Times><LastModificationTime>{modified}</LastModificationTime>"
                   "<CreationTime>2020-01-01T00:00:00Z</CreationTime></Times>"
                   f"<String><Key>Title</Key><Value>{xml_escaped(title)}</Value></String>"
                   f"<String><Key>UserName</Key><Value>{xml_escaped(user)}</Value></String>"
                   '<String><Key>Password</Key><Value ProtectedValue="False">pw</Value></String>'
                   f"<String><Key>URL</Key><Value>{xml_escaped(url)}</Value></String></Entry>")
    xml.append("</Group></Root></KeePassFile>")
    with open(os.path.join(scratch, "in.xml"), "w") as f:
        f.write("\n".join(xml) + "\n")
    # The tool keeps its settings under HOME: keep them in the scratch folder.
    env = dict(os.environ, HOME=scratch, XDG_CONFIG_HOME=scratch, XDG_CACHE_HOME=scratch, QT_QPA_PLATFORM="offscreen")
    run = dict(cwd=scratch, env=env, capture_output=True, timeout=120)
    imported = subprocess.run(["keepassxc-cli", "import", "-q", "-p", "-t", "100", "in.xml", "db.kdbx"],
                              input=b"pw\npw\n", **run)
    exported = subprocess.run(["keepassxc-cli", "export", "-q", "-f", "csv", "db.kdbx"], input=b"pw\n", **run)
    if imported.returncode or exported.returncode or not exported.stdout:
        raise RuntimeError(f"keepassxc-cli did not write the export: {imported.stderr!r} {exported.stderr!r}")
    os.makedirs(os.path.dirname(csv), exist_ok=True)
    with open(csv, "wb") as f:
        f.write(exported.stdout)
    return csv


class Dovecot:
    """scripts/dovecot-peer over a Maildir inbox of these messages; stopped by its PID."""

    def __init__(self, user, password, messages):
        self.dir = tempfile.mkdtemp(prefix="vantory-e2e-dovecot-")
        new = os.path.join(self.dir, "mail", user, "Maildir", "new")
        for folder in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(self.dir, "mail", user, "Maildir", folder))
        for i, message in enumerate(messages, 1):
            with open(os.path.join(new, f"{1700000000 + i}.M{i}P1.vantory"), "w") as f:
                f.write(message)
        started = subprocess.run([DOVECOT_PEER, "start", self.dir, f"{user}:{password}"],
                                 capture_output=True, text=True, timeout=120)
        if started.returncode:
            shutil.rmtree(self.dir, ignore_errors=True)
            raise RuntimeError("Dovecot did not start: " + started.stderr)
        fields = dict(part.split("=", 1) for part in started.stdout.split())
        self.tls_port = int(fields["tls"])
        self.ca = fields["ca"]

    def stop(self):
        subprocess.run([DOVECOT_PEER, "stop", self.dir], capture_output=True, timeout=60)
        shutil.rmtree(self.dir, ignore_errors=True)


# A no-reply sender, a short subject, one recipient: an account at OK.
WELCOME = ("From: OK <noreply@ok.ru>\r\nTo: alice@example.com\r\nSubject: Welcome aboard\r\n"
           "Date: Tue, 05 Mar 2024 10:00:00 +0000\r\nMessage-ID: <1@ok.ru>\r\n\r\nHello\r\n")


# --- The application ---------------------------------------------------------

class Home:
    """A private HOME that outlives one start of the application; each start
    has a data folder of its own unless it names one."""

    def __init__(self, **env):
        self.root = tempfile.mkdtemp(prefix="vantory-e2e-")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        # The file chooser keeps its settings in memory, not in the desktop's store.
        self.env = {"HOME": self.home, "XDG_CONFIG_HOME": "", "GSETTINGS_BACKEND": "memory",
                    "LANG": "C.UTF-8", "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "TMPDIR": self.root}
        self.env.update(env)

    def settings(self, data):
        return os.path.join(self.root, data, "app.vantory")

    def start(self, name, data=None):
        env = dict(self.env, XDG_DATA_HOME=os.path.join(self.root, data or name))
        return App(d.ControlledProgram([PROGRAM], display.name, name, env))

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class App:
    """The application under test, with a page driver for each window."""

    def __init__(self, program):
        self.p = program
        self.page("main").wait_started("vantory-main")

    def page(self, window="main"):
        return d.Page(self.p, window)

    def stop(self):
        self.p.stop()

    def js(self, body, window="main"):
        return self.page(window).js(body)

    def wait_js(self, body, window="main", timeout=None):
        return self.page(window).wait_js(body, timeout)

    def click(self, expr, window="main"):
        """A real pointer click at the middle of the element."""
        self.page(window).click(expr)

    def type_into(self, field, value, window="main"):
        """A new value in a kit input, as typing leaves it."""
        self.page(window).type(f"one({json.dumps(field)})", value)

    def window(self, label):
        return self.p.window(label)

    def titles(self):
        return self.p.titles()

    def open_from_menu(self, path, label, element):
        self.p.value("activateMenu", window="main", path=path)
        self.p.wait_until(lambda: self.window(label))
        self.page(label).wait_started(element)

    def screenshot(self, window, name, settle=True):
        """Keeps a screenshot of the window as it is now; it must show something."""
        return self.page(window).screenshot(name, settle=settle)[0]


MAIN_VIEW = "one('vantory-main')"


def card_names(app):
    return app.js("return deep('app-view-discovery-element-card').map((c) => text(one('.name', c)))")


class DiscoveryOverEverySourceKindTest(unittest.TestCase):
    """The same sources for every test, made once; each test starts the
    application afresh (its own data folder, the export back in its place: a
    discovery deletes it), configures every source and discovers."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.home = Home()
        cls.dovecot = None
        home = cls.home.home
        csv = keepassxc_export(os.path.join(cls.home.root, "keepassxc"), os.path.join(home, "Documents", "vault.csv"),
                               [("GitHub", "octo", "https://github.com/login", "2023-05-06T07:08:09Z"),
                                ("GitLab", "alice@example.com", "https://gitlab.com/users/sign_in",
                                 "2024-01-02T03:04:05Z")])
        if csv is None:
            cls.home.remove()
            raise unittest.SkipTest("keepassxc-cli is not installed (package keepassxc)")
        cls.export = csv
        cls.kept_export = os.path.join(cls.home.root, "keepassxc", "kept.csv")
        shutil.copyfile(csv, cls.kept_export)
        if not shutil.which("dovecot"):
            cls.home.remove()
            raise unittest.SkipTest("dovecot is not installed (package dovecot-imapd)")
        write_chromium_profiles(os.path.join(home, ".config", "chromium"), {
            "Default": ("Person 1", [("https://github.com/", NOW - 3 * DAY),
                                     ("https://github.com/login?next=x", NOW - 2 * DAY),
                                     ("http://192.168.1.1/", NOW - DAY),
                                     ("https://unmatched.example/page", NOW - DAY)], False)})
        # A damaged history: its visits can be counted, not read.
        write_chromium_profiles(os.path.join(home, ".config", "microsoft-edge"), {
            "Default": ("Work", [("https://example.org/", NOW - DAY)], True)})
        write_firefox_profile(home, "abc.default-release", "default-release",
                              [("https://gitlab.com/", NOW - 5 * DAY), ("https://www.reddit.com/r/x", NOW - 4 * DAY)])
        cls.dovecot = Dovecot("alice", MAIL_PASSWORD, [WELCOME])
        cls.home.env["SSL_CERT_FILE"] = cls.dovecot.ca

    @classmethod
    def tearDownClass(cls):
        if cls.dovecot:
            cls.dovecot.stop()
        cls.home.remove()

    def setUp(self):
        shutil.copyfile(self.kept_export, self.export)
        self.data = "e2e-" + self.id().rsplit(".", 1)[-1]
        self.app = self.home.start(self.data)

    def tearDown(self):
        self.app.stop()

    def configure(self, kind):
        app = self.app
        app.click("one('#configure-data-source').shadowRoot.querySelector('button')")
        app.wait_js(f"return one('#configure-{kind}').getBoundingClientRect().height > 0")
        app.click(f"one('#configure-{kind}').shadowRoot.querySelector('button')")
        app.wait_js("return !!deep('.form')[0]")

    def save(self, sources_after):
        app = self.app
        app.wait_js("return !one('#save').disabled")
        app.click("one('#save').shadowRoot.querySelector('button')")
        app.wait_js(f"return deep('app-view-bootstrap-grid')[0]?.sources?.length === {sources_after}"
                    " && !deep('.form').length")

    def configure_every_source(self, look=False):
        """A source of each kind, as a person configures them; with `look`,
        what the forms and the source cards show is checked on the way."""
        app = self.app
        if look:
            self.assertIn("Configure Data Sources", app.js(f"return text({MAIN_VIEW})"))
            app.screenshot("main", "e2e-1-first-start")

        # E-mail: the Dovecot inbox over TLS, checked by logging in.
        self.configure("email_inbox")
        app.wait_js("return deep('#host').length === 1")
        for field, value in [("#host", "localhost"), ("#username", "alice"), ("#password", MAIL_PASSWORD),
                             ("#port", str(self.dovecot.tls_port))]:
            app.type_into(field, value)
        self.save(1)

        # Browser history: the installed browsers' profiles, one source per browser.
        self.configure("browser_history")
        listed = app.wait_js("""
            const lists = deep('app-view-bootstrap-source-browser-history-form-profile-list');
            return lists.length > 0 && lists.map((l) => [l.id, deep('ui-checkbox', l).map((c) => text(c))]);
        """)
        self.assertEqual(sorted(map(tuple, [(i, tuple(c)) for i, c in listed])), sorted([
            ("browser-chromium", ("Person 1",)), ("browser-edge", ("Work",)),
            ("browser-firefox", ("default-release",))]))
        for browser in ("chromium", "edge", "firefox"):
            app.click(f"one('input', one('ui-checkbox', one('#browser-{browser}')))")
        self.save(4)

        # Password manager: the export chosen in the file chooser and recognised.
        self.configure("password_manager")
        app.p.value("answerDialogs", answers=[[self.export]])
        app.click("one('#drop-zone')")
        listed = app.wait_js("const list = deep('app-view-bootstrap-source-password-manager-form-file-list')[0];"
                             "return list && text(list).includes('vault.csv') && text(list)")
        self.assertIn("KeePassXC", listed)
        if look:
            app.screenshot("main", "e2e-2-data-source-form")
        self.save(5)
        if look:
            kinds = app.js("return deep('app-view-bootstrap-grid')[0].sources"
                           ".map((s) => [s.source_id, s.data_source.type])")
            self.assertEqual([k for _, k in kinds], ["email_inbox", "browser_history", "browser_history",
                                                     "browser_history", "password_manager"])
            self.assertEqual(len({i for i, _ in kinds}), 5, "source ids are unique")
            grid = app.js("return text(deep('app-view-bootstrap-grid')[0])")
            for shown in ("alice", "Person 1", "default-release", "vault.csv"):
                self.assertIn(shown, grid)
            app.screenshot("main", "e2e-3-data-sources")

    def discover(self, look=False):
        """Starts the discovery and waits for its results; their names."""
        app = self.app
        app.click("one('#discover-accounts').shadowRoot.querySelector('button')")
        app.wait_js("return deep('app-view-progress').length === 1")
        if look:
            app.screenshot("main", "e2e-4-progress", settle=False)
        app.wait_js("return deep('app-view-discovery').length === 1")
        app.wait_js("return deep('app-view-discovery-element-card').length > 0")
        return card_names(app)

    def test_a_person_configures_every_source_kind_discovers_and_browses_the_results(self):
        app = self.app
        self.configure_every_source(look=True)
        names = self.discover(look=True)
        for service in ("GitHub", "GitLab", "OK"):
            self.assertIn(service, names)
        app.screenshot("main", "e2e-5-results")

        # Search: what matches "git" is left.
        app.type_into("#search", "git")
        app.wait_js("return deep('app-view-discovery-element-card').length === 2")
        self.assertEqual(sorted(card_names(app)), ["GitHub", "GitLab"])
        self.assertEqual(app.js("return one('input', one('#search')).placeholder"), "Search 2 accounts...")
        app.type_into("#search", "")
        app.wait_js(f"return deep('app-view-discovery-element-card').length === {len(names)}")

        # The details of GitHub: the user name from the export, its evidence,
        # and how to delete the account.
        github = names.index("GitHub")
        app.click(f"deep('app-view-discovery-element-card')[{github}]")
        details = app.wait_js("const d = deep('app-view-discovery-element-details')[0]; return d && text(d)")
        self.assertIn("octo", details)
        self.assertIn("go to the deletion page", details)
        app.screenshot("main", "e2e-6-account-details")

        # Its deletion link asks before it opens the desktop's browser.
        dialogs = len(app.p.value("dialogs"))
        app.p.value("answerDialogs", answers=["cancel"])
        app.click("one('a', one('app-view-discovery-element-details-deletion'))")
        app.p.wait_until(lambda: len(app.p.value("dialogs")) > dialogs)
        self.assertIn("https://github.com/settings/admin", app.p.value("dialogs")[-1]["message"])

    def test_the_errors_window_shows_the_errors_of_the_run_per_source(self):
        app = self.app
        self.configure_every_source()
        self.discover()
        app.open_from_menu(["Window", "Discovery Errors ..."], "discovery_errors", "vantory-discovery-errors")
        app.wait_js("return deep('app-view-discovery-errors-data-source').length > 0", window="discovery_errors")
        for group in range(2):
            app.click(f"deep('summary', one('vantory-discovery-errors'))[{group}]", window="discovery_errors")
            # An opened list renders what comes into view.
            app.js(f"deep('details', one('vantory-discovery-errors'))[{group}].scrollIntoView(); return true",
                   window="discovery_errors")
        shown = app.wait_js("""
            const sources = deep('app-view-discovery-errors-data-source');
            return deep('app-error', one('vantory-discovery-errors')).length === 2
                && sources.map((s) => [text(one('hgroup', s)), ...deep('details', s).map((d) => text(d))]);
        """, window="discovery_errors")
        # The Chromium profile's address without a domain, and the damaged
        # Edge history that stopped its source; the inbox had none.
        self.assertEqual(shown, [
            ["Chromium Person 1", "Processing Errors Error occurred Chromium History URL http://192.168.1.1/ for "
                                  "profile Person 1 does not contain a valid domain."],
            ["Microsoft Edge Work", "Collection Errors Error occurred An error occurred while accessing Microsoft Edge "
                                    "data for profile Work. Please ensure the browser is not running and try again."]])
        app.js("deep('details', one('vantory-discovery-errors'))[0].scrollIntoView(); return true",
               window="discovery_errors")
        app.screenshot("discovery_errors", "e2e-7-discovery-errors")

    def test_german_retitles_every_window_and_translates_the_pages(self):
        app = self.app
        self.configure_every_source()
        self.discover()
        app.open_from_menu(["Window", "Discovery Errors ..."], "discovery_errors", "vantory-discovery-errors")
        app.open_from_menu(["Edit", "Filters ..."], "filter_rules", "vantory-filter-rules")
        app.open_from_menu(["Edit", "Preferences ..."], "preferences", "vantory-preferences")
        app.js("one('ui-button', one('#locale')) && deep('ui-button', one('#locale'))"
               ".find((b) => text(b).includes('Deutsch')).shadowRoot.querySelector('button').click(); return true",
               window="preferences")
        german = {"main": "Vantory", "preferences": "Einstellungen", "filter_rules": "Filterregeln",
                  "discovery_errors": "Fehler während Suche"}
        # Every window is retitled by the one change, one after the other.
        try:
            app.p.wait_until(lambda: app.titles() == german)
        except AssertionError:
            pass
        self.assertEqual(app.titles(), german)
        for window in ("main", "preferences", "filter_rules", "discovery_errors"):
            app.wait_js("return document.documentElement.lang === 'de'", window=window)
        app.wait_js("return text(one('#filters')) === 'Filter ...' && "
                    "one('input', one('#search')).placeholder === '3 Accounts durchsuchen...'")
        app.screenshot("preferences", "e2e-9-preferences-de")
        # The main window alone, so no other window covers its screenshot.
        for label in ("preferences", "filter_rules", "discovery_errors"):
            app.p.value("close", window=label)
        app.p.wait_until(lambda: list(app.titles()) == ["main"])
        app.screenshot("main", "e2e-8-results-de")
        with open(os.path.join(self.home.settings(self.data), "preferences.json")) as f:
            self.assertEqual(json.load(f)["data"]["locale"], "de")



KEEPASSXC_HEADER = '"Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created"'


class RulesAcrossARestartTest(unittest.TestCase):
    """A filter rule and advanced mode set in one start of the application
    are there in the next, and the rule decides what its discovery shows."""

    maxDiff = None

    def setUp(self):
        self.home = Home()
        self.export = os.path.join(self.home.home, "vault.csv")
        with open(self.export, "w") as f:
            f.write(KEEPASSXC_HEADER + "\n"
                    '"Root","GitHub","octo","pw","https://github.com/login","","","0","2024-05-06T07:08:09Z",'
                    '"2022-01-02T03:04:05Z"\n'
                    '"Root","GitLab","alice@example.com","pw","https://gitlab.com/users/sign_in","","","0",'
                    '"2024-01-02T03:04:05Z","2022-01-02T03:04:05Z"\n')
        self.app = None

    def tearDown(self):
        if self.app:
            self.app.stop()
        self.home.remove()

    def rules_shown(self):
        return self.app.js("return one('app-view-filter-rules-tree').model.rule.withPredicates()", window="filter_rules")

    def test_rules_and_advanced_mode_survive_a_restart_and_the_rules_apply_to_the_discovery(self):
        self.app = app = self.home.start("e2e-rules-first-start", data="e2e-rules")
        app.open_from_menu(["Edit", "Filters ..."], "filter_rules", "vantory-filter-rules")
        app.wait_js("return deep('app-view-filter-rules-tree').length === 1", window="filter_rules")
        # Ignore what the export holds for the user name "octo".
        app.js("""
            one('#create').click(); await frame();
            choose(one('app-view-filter-rules-rule-select.action'), 'ignore'); await frame();
            enter(one('app-view-filter-rules-rule-input.priority'), '10'); await frame();
            choose(one('app-view-filter-rules-rule-predicate-add'), 'operator'); await frame();
            const operator = one('app-view-filter-rules-rule-predicate-type-operator');
            choose(one('app-view-filter-rules-rule-select.field', operator), 'password_manager\\u0000username'); await frame();
            enter(one('app-view-filter-rules-rule-input.value', operator), 'octo'); await frame();
            return true;
        """, window="filter_rules")
        rule = {"action": {"type": "ignore", "priority": 10},
                "predicate": {"type": "operator", "condition": {
                    "field": {"data_source": "password_manager", "field": "username"},
                    "operator": {"type": "equals", "options": {"type": "string", "value": "octo"}}}}}
        self.assertEqual(self.rules_shown(), [rule])
        app.screenshot("filter_rules", "e2e-10-filter-rules")

        # Advanced mode: on only when the question's "Cancel" is chosen.
        app.open_from_menu(["Edit", "Preferences ..."], "preferences", "vantory-preferences")
        dialogs = len(app.p.value("dialogs"))
        app.p.value("answerDialogs", answers=["cancel"])
        app.js("one('input', one('ui-checkbox', one('#advancedMode'))).click(); return true", window="preferences")
        app.p.wait_until(lambda: len(app.p.value("dialogs")) > dialogs)
        self.assertEqual(app.p.value("dialogs")[-1]["title"], "Back to safety?")
        app.wait_js("return one('ui-checkbox', one('#advancedMode')).checked", window="preferences")
        app.js("one('#advancedMode').scrollIntoView(); return true", window="preferences")
        app.screenshot("preferences", "e2e-11-preferences-advanced")

        # Closing the filter-rules window saves the rules; the program ends.
        app.p.value("close", window="filter_rules")
        app.p.wait_until(lambda: app.window("filter_rules") is None)
        app.stop()
        self.app = None
        with open(os.path.join(self.home.settings("e2e-rules"), "preferences.json")) as f:
            self.assertTrue(json.load(f)["data"]["advancedMode"])

        self.app = app = self.home.start("e2e-rules-second-start", data="e2e-rules")
        app.open_from_menu(["Edit", "Filters ..."], "filter_rules", "vantory-filter-rules")
        app.wait_js("return deep('app-view-filter-rules-rule').length === 1", window="filter_rules")
        self.assertEqual(self.rules_shown(), [rule])
        app.p.value("close", window="filter_rules")
        app.p.wait_until(lambda: app.window("filter_rules") is None)

        # Advanced mode is still on: the e-mail form offers the choice of TLS.
        app.click("one('#configure-data-source').shadowRoot.querySelector('button')")
        app.click("one('#configure-email_inbox').shadowRoot.querySelector('button')")
        app.wait_js("return deep('#use-tls').length === 1")

        # A discovery over the export: the ignored account is not among the results.
        app.click("one('#configure-data-source').shadowRoot.querySelector('button')")
        app.click("one('#configure-password_manager').shadowRoot.querySelector('button')")
        app.wait_js("return deep('#drop-zone').length === 1")
        app.p.value("answerDialogs", answers=[[self.export]])
        app.click("one('#drop-zone')")
        app.wait_js("return text(deep('app-view-bootstrap-source-password-manager-form-file-list')[0] ?? document.body)"
                    ".includes('KeePassXC')")
        app.click("one('#save').shadowRoot.querySelector('button')")
        app.wait_js("return deep('app-view-bootstrap-grid')[0]?.sources?.length === 1")
        app.click("one('#discover-accounts').shadowRoot.querySelector('button')")
        app.wait_js("return deep('app-view-discovery-element-card').length > 0")
        self.assertEqual(card_names(app), ["GitLab"])


# The name as an older server in a local 8-bit charset may list it, and as
# the pages show it: each byte that is not UTF-8 replaced.
ODD_MAILBOX = b"Archiv \xff\xfe"
ODD_MAILBOX_SHOWN = "Archiv \ufffd\ufffd"


def advanced_mode(home, data):
    """Preferences in advanced mode, where an e-mail source may connect without TLS."""
    os.makedirs(home.settings(data))
    with open(os.path.join(home.settings(data), "preferences.json"), "w") as f:
        json.dump({"version": "v1", "data": {"minimumConfidence": 100, "unusedAccountThresholdDays": 356,
                                             "rarelyUsedAccountMaxDifferentDays": 3, "locale": "en",
                                             "advancedMode": True}}, f)


def discover_scripted_inbox(test, app, port, timeout=None):
    """Configures the e-mail source of a scripted server without TLS, as a
    person does in advanced mode, discovers and waits for the results, or
    fails on the dialog of a failed discovery."""
    app.click("one('#configure-data-source').shadowRoot.querySelector('button')")
    app.wait_js("return one('#configure-email_inbox').getBoundingClientRect().height > 0")
    app.click("one('#configure-email_inbox').shadowRoot.querySelector('button')")
    app.wait_js("return deep('#host').length === 1 && deep('#use-tls').length === 1")
    for field, value in [("#host", "127.0.0.1"), ("#username", "alice"), ("#password", MAIL_PASSWORD),
                         ("#port", str(port))]:
        app.type_into(field, value)
    app.click("one('input', one('#use-tls'))")
    app.wait_js("return !one('#use-tls').checked && !one('#save').disabled")
    app.click("one('#save').shadowRoot.querySelector('button')")
    app.wait_js("return deep('app-view-bootstrap-grid')[0]?.sources?.length === 1 && !deep('.form').length")

    dialogs = len(app.p.value("dialogs"))
    app.click("one('#discover-accounts').shadowRoot.querySelector('button')")
    app.p.wait_until(lambda: len(app.p.value("dialogs")) > dialogs
                     or app.js("return deep('app-view-discovery-element-card').length > 0"), timeout=timeout)
    test.assertEqual(app.p.value("dialogs")[dialogs:], [], "the discovery failed")


class ScriptedInboxTest(unittest.TestCase):
    """A test of an IMAP server of its own, serving `mailboxes()`, with the
    application in advanced mode in the data folder `DATA`."""

    DATA = None

    def mailboxes(self):
        raise NotImplementedError

    def setUp(self):
        self.home = Home()
        self.imap = ScriptedImap(self.mailboxes())
        self.data = self.DATA
        advanced_mode(self.home, self.data)
        self.app = None

    def tearDown(self):
        if self.app:
            self.app.stop()
        self.imap.stop()
        self.home.remove()

    def search_shows(self, text, names):
        """Searches for `text` until the cards shown are those of `names`."""
        app = self.app
        app.type_into("#search", text)
        shown = []
        try:
            app.p.wait_until(lambda: shown.append(sorted(card_names(app))) or shown[-1] == names)
        except AssertionError:
            self.fail(f"a search for {text} shows {shown[-1]}, not {names}")


class MailboxNameThatIsNotUtf8Test(ScriptedInboxTest):
    """A mailbox whose name holds bytes that are not UTF-8 is read like any
    other: the discovery answers, and the account of its message reaches the
    results view with the name shown with replacement characters."""

    DATA = "e2e-mailbox-not-utf8"

    def mailboxes(self):
        return {b"INBOX": [], ODD_MAILBOX: [WELCOME]}

    def test_the_account_of_a_message_in_that_mailbox_reaches_the_results_view(self):
        self.app = app = self.home.start(self.data)
        discover_scripted_inbox(self, app, self.imap.port)
        self.assertIn(b"EXAMINE " + ScriptedImap.quoted(ODD_MAILBOX), self.imap.commands)
        self.assertIn(b"UID FETCH 1 (FLAGS BODY.PEEK[HEADER])", self.imap.commands)
        self.assertEqual(card_names(app), ["OK"])
        app.screenshot("main", "e2e-12-results-mailbox-not-utf8")

        # Its details, with where it was found opened down to the message.
        app.click("deep('app-view-discovery-element-card')[0]")
        tree = "one('app-view-discovery-source-tree', one('app-view-discovery-element-details'))"
        for level in range(2):
            app.click(f"deep('summary', {tree})[{level}]")
        leaf = app.wait_js(f"const leaf = deep('.leaf', {tree})[0];"
                           " return leaf?.getBoundingClientRect().height > 0 && shown(leaf)")
        self.assertEqual(leaf, f'Email inside {ODD_MAILBOX_SHOWN} with subject "Welcome aboard"')
        app.screenshot("main", "e2e-13-account-details-mailbox-not-utf8")


class CraftedInboxTest(ScriptedInboxTest):
    """An inbox of messages that anybody can send, each made to add as much
    to a discovery as a message may, beside ordinary messages: the
    discovery answers, and the ordinary accounts reach the results view,
    those of a mailbox beside them and those of the messages after them."""

    DATA = "e2e-crafted-inbox"
    CRAFTED = 200

    def mailboxes(self):
        crafted = [crafted_mail.crafted(uid) for uid in range(1, self.CRAFTED + 1)]
        ordinary = crafted_mail.ordinary_messages()
        return {b"INBOX": crafted + ordinary[2:], b"Accounts": ordinary[:2]}

    def test_the_accounts_beside_the_crafted_messages_reach_the_results_view(self):
        self.app = app = self.home.start(self.data)
        discover_scripted_inbox(self, app, self.imap.port, timeout=300)
        app.screenshot("main", "e2e-14-results-crafted-inbox")

        # The person's accounts in the mailbox beside them.
        self.search_shows("me@example.org", ["Dropbox", "GitHub"])
        app.screenshot("main", "e2e-15-results-crafted-inbox-search")
        # The team's, from the messages after them: every member at both services.
        for member in ("member0@team.example", "member49@team.example"):
            self.search_shows(member, ["GitHub", "team-tools.example"])



class ScriptSubjectsInboxTest(ScriptedInboxTest):
    """Two crafted messages of many pairs with an ordinary Subject spend what
    messages may add beyond their own shares; after them, welcomes to teams
    of fifty with Subjects in Japanese, Russian and ASCII keep every
    member's account, and a search finds the last member of each."""

    DATA = "e2e-script-subjects"

    def mailboxes(self):
        crafted = [crafted_mail.crafted(uid, **crafted_mail.SHAPES["ordinary"], unsubscribe=False)
                   for uid in (1, 2)]
        return {b"INBOX": crafted + crafted_mail.script_messages()}

    def test_welcomes_in_every_script_keep_every_members_account(self):
        self.app = app = self.home.start(self.data)
        discover_scripted_inbox(self, app, self.imap.port, timeout=300)
        for domain, name, _, members in crafted_mail.script_teams():
            with self.subTest(domain=domain, subject=name):
                self.search_shows(members[-1], ["GitHub" if domain == "github.com" else domain])
        app.screenshot("main", "e2e-16-results-script-subjects-search")

if __name__ == "__main__":
    unittest.main(verbosity=2)
