"""The application on a real display, started exactly as the program starts
it, driven through the control connection of the application under test:
start-up, windows and their titles, the menu in English and German, the
external web address dialog, the notices page, a change of language."""
import json
import os
import shutil
import signal
import sqlite3
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import page_driver as d  # noqa: E402

PROGRAM = os.environ["VANTORY_APP_UNDER_TEST"]
ICON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "native", "data", "icon.png")
WEBSITE = "https://vantory.app/"

ENGLISH_MENU = [
    ("Edit", ["Undo", "Redo", None, "Cut", "Copy", "Paste", "Select All", None, "Preferences ...", "Filters ..."]),
    ("Window", ["Discovery Errors ...", None, "Minimize", "Maximize", "Close"]),
    ("Help", ["About", "Notices ...", None, "Visit Website"]),
]
GERMAN_MENU = [
    ("Bearbeiten", ["Widerrufen", "Wiederholen", None, "Ausschneiden", "Kopieren", "Einfügen", "Alles auswählen",
                    None, "Einstellungen ...", "Filter ..."]),
    ("Fenster", ["Fehler während Suche ...", None, "Minimieren", "Maximieren", "Schließen"]),
    ("Hilfe", ["Über", "Anmerkungen ...", None, "Website besuchen"]),
]

display = d.DisplayModule()
setUpModule = display.start
tearDownModule = display.stop


class Desktop:
    """A private home for one run of the application, with a desktop
    launcher that only writes down the addresses it is given."""

    def __init__(self, preferences=None, **env):
        self.root = tempfile.mkdtemp(prefix="vantory-desktop-")
        self.home = os.path.join(self.root, "home")
        self.data = os.path.join(self.root, "data")
        self.preferences_path = os.path.join(self.data, "app.vantory", "preferences.json")
        self.opened_path = os.path.join(self.root, "opened.log")
        launchers = os.path.join(self.root, "bin")
        os.makedirs(launchers)
        os.makedirs(self.home)
        launcher = os.path.join(launchers, "xdg-open")
        with open(launcher, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$*" >> "$VANTORY_TEST_OPENED"\n')
        os.chmod(launcher, stat.S_IRWXU)
        if preferences is not None:
            os.makedirs(os.path.dirname(self.preferences_path))
            with open(self.preferences_path, "w") as f:
                f.write(preferences if isinstance(preferences, str) else json.dumps(preferences))
        self.env = {"HOME": self.home, "XDG_DATA_HOME": self.data, "LANG": "C.UTF-8", "LANGUAGE": "",
                    "LC_ALL": "", "LC_MESSAGES": "", "VANTORY_TEST_OPENED": self.opened_path,
                    "PATH": launchers + os.pathsep + os.environ["PATH"]}
        self.env.update(env)

    def start(self, name):
        app = d.ControlledProgram([PROGRAM], display.name, name, self.env)
        d.Page(app).wait_started("vantory-main")
        return app

    def opened(self):
        if not os.path.exists(self.opened_path):
            return []
        with open(self.opened_path) as f:
            return f.read().splitlines()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def preferences(locale):
    return {"version": "v1", "data": {"minimumConfidence": 100, "unusedAccountThresholdDays": 356,
                                      "rarelyUsedAccountMaxDifferentDays": 3, "locale": locale,
                                      "advancedMode": False}}


def started(element):
    """A script that is true once the page has finished its start and shows its view."""
    return f"return !!document.querySelector('{element}')?.shadowRoot?.firstElementChild"


NOTICES_HEADING = """
    const view = document.querySelector('vantory-notices')?.shadowRoot?.querySelector('app-view-notices');
    if (!view?.shadowRoot) return null;
    const text = (slot) => view.shadowRoot.querySelector(`[slot=${slot}]`)?.textContent.trim();
    return {title: text('title'), subtitle: text('subtitle'), lang: document.documentElement.lang,
            licenses: view.shadowRoot.querySelectorAll('app-view-notices-license').length};
"""


def menu_of(window):
    return [(m["text"], m["items"]) for m in window["menu"]]


def open_from_menu(app, path, label):
    app.value("activateMenu", window="main", path=path)
    return app.wait_until(lambda: app.window(label))


def close_all_but_main(app):
    for w in app.value("windows"):
        if w["label"] != "main":
            app.value("close", window=w["label"])
    app.wait_until(lambda: [w["label"] for w in app.value("windows")] == ["main"])


def screenshot(app, window, name):
    """A screenshot of the window as it is now; (path, the picture)."""
    return d.Page(app, window).screenshot(name, least_colours=0)


def assert_page_background(test, png, background, other):
    test.assertGreater(d.share(png, background), 0.05, f"little of the page has the background {background}")
    test.assertLess(d.share(png, other), 0.01, f"the page still shows the background {other}")


def idle(app):
    """Waits until every task the application started has ended: what a
    menu item or a key set off has happened by then."""
    app.value("idle")


class EnglishApplicationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        cls.app = cls.desktop.start("app-english")

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()
        cls.desktop.remove()

    def test_start_up_shows_the_main_window_alone_with_its_page_and_menu(self):
        close_all_but_main(self.app)
        (main,) = self.app.value("windows")
        self.assertEqual((main["title"], main["uri"], main["resizable"]),
                         ("Vantory", "app://localhost/screen/main.html", True))
        self.assertEqual(menu_of(main), ENGLISH_MENU)
        self.assertEqual(self.app.eval("return document.documentElement.lang"), "en")

        # The page runs under the program's own content security policy with
        # its stylesheet: the page area is drawn on the light background
        # colour, with content on it.
        _, png = screenshot(self.app, "main", "app-main-en.png")
        width, height, rows = png
        page_top = height - main["pageHeight"]
        self.assertGreater(page_top, 10, "no menu bar above the page")
        self.assertGreater(len(d.colours(png)), 5, "the menu bar shows no text")
        page = [rows[y][x] for y in range(page_top + 5, height, 7) for x in range(0, width, 7)]
        on_background = sum(d.near(p, (235, 241, 250)) for p in page)
        self.assertGreater(on_background, len(page) // 3, "the page is not on its background colour")
        self.assertLess(on_background, len(page), "the page shows nothing")
        # Starting is no reason to write the settings.
        self.assertFalse(os.path.exists(self.desktop.preferences_path))

    def test_menu_opens_each_window_once_with_its_localized_title(self):
        cases = [
            (["Help", "Notices ..."], "notices", "Notices", "vantory-notices"),
            (["Edit", "Preferences ..."], "preferences", "Preferences", "vantory-preferences"),
            (["Edit", "Filters ..."], "filter_rules", "Filter Rules", "vantory-filter-rules"),
            (["Window", "Discovery Errors ..."], "discovery_errors", "Discovery Errors", "vantory-discovery-errors"),
        ]
        for path, label, title, element in cases:
            with self.subTest(window=label):
                window = open_from_menu(self.app, path, label)
                self.assertEqual((window["title"], window["parent"], window["uri"]),
                                 (title, "main", f"app://localhost/screen/{label}.html"))
                self.assertEqual(menu_of(window), ENGLISH_MENU)
                self.app.wait_for(started(element), window=label)
                # Chosen again, the open window comes to the front; none is added.
                self.app.value("activateMenu", window=label, path=path)
                idle(self.app)
                self.assertEqual([w["label"] for w in self.app.value("windows")].count(label), 1)
        self.assertEqual(sorted(w["label"] for w in self.app.value("windows")),
                         sorted(["main"] + [c[1] for c in cases]))
        close_all_but_main(self.app)

    def test_super_comma_opens_the_preferences_once(self):
        close_all_but_main(self.app)
        self.app.value("keys", window="main", keys="<Super>comma")
        self.assertEqual(self.app.wait_until(lambda: self.app.window("preferences"))["title"], "Preferences")
        handled = len(self.app.value("menuEvents"))
        self.app.value("keys", window="main", keys="<Super>comma")
        self.app.wait_until(lambda: len(self.app.value("menuEvents")) > handled)
        idle(self.app)
        self.assertEqual(sorted(w["label"] for w in self.app.value("windows")), ["main", "preferences"])
        close_all_but_main(self.app)

    def test_every_window_and_the_about_dialog_show_the_application_icon(self):
        width, height, _ = d.read_png(ICON, rows_wanted=0)
        for path, label in [(["Help", "Notices ..."], "notices"), (["Edit", "Preferences ..."], "preferences"),
                            (["Edit", "Filters ..."], "filter_rules"),
                            (["Window", "Discovery Errors ..."], "discovery_errors")]:
            open_from_menu(self.app, path, label)
        windows = self.app.value("windows")
        self.assertEqual(len(windows), 5)
        for window in windows:
            self.assertEqual(window["icon"], [width, height], window["label"])
        close_all_but_main(self.app)

        shown = len(self.app.value("dialogs"))
        self.app.value("answerDialogs", answers=["close"])
        self.app.value("activateMenu", window="main", path=["Help", "About"])
        about = self.app.wait_until(lambda: self.app.value("dialogs")[shown:])[0]
        self.assertEqual((about["kind"], about["window"], about["title"], about["logo"]),
                         ("about", "main", "Vantory", [width, height]))
        self.app.wait_until(lambda: not any(name.startswith("About") for name, _, _ in d.shown_windows(display.name)))

    def test_notices_page_lists_the_notices_in_light_and_dark(self):
        close_all_but_main(self.app)
        open_from_menu(self.app, ["Help", "Notices ..."], "notices")
        heading = self.app.wait_for(NOTICES_HEADING, window="notices")
        self.assertEqual((heading["title"], heading["subtitle"], heading["lang"]),
                         ("Notices", "Vantory uses third-party software which has been acknowledged here.", "en"))
        self.assertGreater(heading["licenses"], 5)

        _, light = screenshot(self.app, "notices", "app-notices-en-light.png")
        self.assertGreater(len(d.colours(light, top=30)), 20, "the notices page looks blank")
        self.app.value("colorScheme", dark=True)
        try:
            self.app.wait_for("return matchMedia('(prefers-color-scheme: dark)').matches", window="notices")
            _, dark = screenshot(self.app, "notices", "app-notices-en-dark.png")
        finally:
            self.app.value("colorScheme", dark=False)
        self.assertGreater(len(d.colours(dark, top=30)), 20, "the dark notices page looks blank")
        assert_page_background(self, light, (235, 241, 250), (29, 40, 52))
        assert_page_background(self, dark, (29, 40, 52), (235, 241, 250))
        close_all_but_main(self.app)

    def test_open_url_refuses_other_schemes_and_asks_before_opening(self):
        invoke = "return await vantoryShell.invoke('app_open_url', {url: %s}).then(v => ({ok: v}), e => ({rejected: e}))"
        dialogs_before = len(self.app.value("dialogs"))
        for url, rejection in [("http://example.com/", "Refusing to open non-HTTPS URL"),
                               ("mailto:someone@example.com", "Refusing to open non-HTTPS URL")]:
            with self.subTest(url=url):
                self.assertEqual(self.app.eval(invoke % json.dumps(url)), {"rejected": rejection})
        invalid = self.app.eval(invoke % json.dumps("not an address"))
        self.assertTrue(invalid["rejected"].startswith("invalid url: "), invalid)
        self.assertEqual(len(self.app.value("dialogs")), dialogs_before, "a refused address showed a dialog")

        self.app.value("answerDialogs", answers=["cancel", "ok"])
        self.assertEqual(self.app.eval(invoke % json.dumps("HTTPS://EXAMPLE.COM")), {"ok": None})
        self.assertEqual(self.desktop.opened(), [])
        self.assertEqual(self.app.eval(invoke % json.dumps("HTTPS://EXAMPLE.COM")), {"ok": None})
        self.assertEqual(self.app.wait_until(self.desktop.opened), ["https://example.com/"])
        shown = self.app.value("dialogs")[dialogs_before:]
        self.assertEqual(len(shown), 2)
        for dialog in shown:
            self.assertEqual(
                (dialog["window"], dialog["title"], dialog["message"], dialog["buttons"]),
                ("main", "Open External Website",
                 "Do you want Vantory to open the external website?\n\nhttps://example.com/", ["Cancel", "Yes"]))

        # Only the main window may ask.
        open_from_menu(self.app, ["Help", "Notices ..."], "notices")
        self.app.wait_for(started("vantory-notices"), window="notices")
        self.assertEqual(self.app.eval(invoke % json.dumps("https://example.com/"), window="notices"),
                         {"rejected": "Command app_open_url not allowed by ACL"})
        close_all_but_main(self.app)


class LanguageChangeTest(unittest.TestCase):
    def test_a_change_of_language_reaches_titles_menus_and_pages_and_menu_actions_run_once(self):
        desktop = Desktop()
        app = desktop.start("app-language-change")
        try:
            for path, label, element in [(["Help", "Notices ..."], "notices", "vantory-notices"),
                                         (["Edit", "Preferences ..."], "preferences", "vantory-preferences")]:
                open_from_menu(app, path, label)
                app.wait_for(started(element), window=label)

            def set_locale(locale):
                script = ("return await vantoryShell.invoke('app_preferences_set_preference_locale', {value: %s})"
                          % json.dumps(locale))
                self.assertIsNone(app.eval(script, window="preferences"))

            set_locale("de")
            titles = {w["label"]: w["title"] for w in app.value("windows")}
            self.assertEqual(titles, {"main": "Vantory", "notices": "Anmerkungen", "preferences": "Einstellungen"})
            for w in app.value("windows"):
                self.assertEqual(menu_of(w), GERMAN_MENU, w["label"])
            # The pages follow through the update event, without a reload.
            heading = app.wait_until(lambda: (lambda v: v if v and v["title"] == "Anmerkungen" else None)(
                app.eval(NOTICES_HEADING, window="notices")))
            self.assertEqual((heading["subtitle"], heading["lang"]),
                             ("Vantory verwendet Software von Drittanbietern, die hier gewürdigt wird.", "de"))
            app.wait_for("return document.documentElement.lang === 'de'", window="main")
            with open(desktop.preferences_path) as f:
                self.assertEqual(json.load(f)["data"]["locale"], "de")
            self.assertEqual(open_from_menu(app, ["Bearbeiten", "Filter ..."], "filter_rules")["title"],
                             "Filterregeln")

            # Every change of language rebuilds the menu; each item still acts once.
            set_locale("en")
            set_locale("de")
            handled = len(app.value("menuEvents"))
            app.value("activateMenu", window="main", path=["Hilfe", "Website besuchen"])
            idle(app)
            # Handled once: one event, one launch.
            self.assertEqual(app.value("menuEvents")[handled:], ["website"])
            self.assertEqual(app.wait_until(desktop.opened), [WEBSITE])

            app.value("answerDialogs", answers=["cancel"])
            self.assertIsNone(app.eval("return await vantoryShell.invoke('app_open_url', {url: 'https://example.com'})"))
            dialog = app.value("dialogs")[-1]
            self.assertEqual((dialog["title"], dialog["buttons"]), ("Externe Website öffnen", ["Abbrechen", "Ja"]))

            # The file chooser's buttons too.
            app.value("answerDialogs", answers=[None])
            self.assertEqual(app.eval("return await vantoryShell.invoke('vantory_password_manager_select_files',"
                                      " {isSingleFile: true, formatFilters: {KeePassXC: ['csv']}})"), {})
            dialog = app.value("dialogs")[-1]
            self.assertEqual((dialog["kind"], dialog["title"], dialog["buttons"]),
                             ("file_chooser", "Passwort-Exportdatei auswählen", ["Abbrechen", "Öffnen"]))
            self.assertEqual(desktop.opened(), [WEBSITE])
        finally:
            app.stop()
            desktop.remove()


class StoredPreferencesTest(unittest.TestCase):
    def test_the_start_language_comes_from_the_stored_preferences_or_the_system(self):
        cases = [
            ("stored-german", preferences("de"), {}, GERMAN_MENU, "de"),
            ("stored-english-on-german-system", preferences("en"), {"LANGUAGE": "de_DE"}, ENGLISH_MENU, "en"),
            ("unreadable-file-german-system", "{not json", {"LANG": "de_DE.UTF-8"}, GERMAN_MENU, "de"),
            ("no-file-german-system", None, {"LC_ALL": "de_AT.UTF-8"}, GERMAN_MENU, "de"),
        ]
        for name, stored, env, menu, lang in cases:
            with self.subTest(case=name):
                desktop = Desktop(stored, **env)
                app = desktop.start("app-" + name)
                try:
                    (main,) = app.value("windows")
                    self.assertEqual((main["title"], menu_of(main)), ("Vantory", menu))
                    self.assertEqual(app.eval("return document.documentElement.lang"), lang)
                    if name == "stored-german":
                        notices = open_from_menu(app, ["Hilfe", "Anmerkungen ..."], "notices")
                        self.assertEqual(notices["title"], "Anmerkungen")
                        heading = app.wait_for(NOTICES_HEADING, window="notices")
                        self.assertEqual((heading["title"], heading["lang"]), ("Anmerkungen", "de"))
                        _, png = screenshot(app, "notices", "app-notices-de.png")
                        self.assertGreater(len(d.colours(png, top=30)), 20, "the German notices page looks blank")
                    if isinstance(stored, str):
                        with open(desktop.preferences_path) as f:
                            self.assertEqual(f.read(), stored, "an unreadable file was changed at start")
                finally:
                    app.stop()
                    desktop.remove()


class CloseMainWindowTest(unittest.TestCase):
    def test_closing_the_main_window_closes_the_others_as_they_close_and_then_the_program(self):
        desktop = Desktop()
        rules_path = os.path.join(desktop.data, "app.vantory", "filter_rules.json")
        os.makedirs(os.path.dirname(rules_path))
        url_contains = {"type": "operator", "condition": {
            "field": {"data_source": "browser_history", "field": "url"},
            "operator": {"type": "contains", "options": {"type": "string", "value": "login"}}}}
        with open(rules_path, "w") as f:
            json.dump({"version": "v1", "data": [{"action": {"type": "keep", "priority": 4},
                                                  "predicate": url_contains}]}, f)
        app = desktop.start("app-close-main")
        try:
            for path, label, element in [(["Help", "Notices ..."], "notices", "vantory-notices"),
                                         (["Edit", "Preferences ..."], "preferences", "vantory-preferences"),
                                         (["Edit", "Filters ..."], "filter_rules", "vantory-filter-rules")]:
                open_from_menu(app, path, label)
                app.wait_for(started(element), window=label)
            rules = d.Page(app, "filter_rules")
            rules.wait_js("return deep('app-view-filter-rules-rule').length === 1")
            rules.js("one('#create').click(); return true")  # a rule not complete yet
            rules.wait_js("return deep('app-view-filter-rules-rule').length === 2")
            rules.settle()

            # The rules window asks about its incomplete rule; "Cancel" keeps
            # it open, and the main window with it.
            shown = len(app.value("dialogs"))
            app.value("answerDialogs", answers=["cancel"])
            app.value("close", window="main")
            asked = app.wait_until(lambda: app.value("dialogs")[shown:])[0]
            self.assertEqual((asked["window"], asked["title"]), ("filter_rules", "Incomplete Filter Rules"))
            app.wait_until(lambda: sorted(w["label"] for w in app.value("windows")) == ["filter_rules", "main"])
            rules.settle()  # the page has answered the close
            idle(app)
            self.assertEqual(sorted(w["label"] for w in app.value("windows")), ["filter_rules", "main"])

            # The incomplete rule gone and the other one changed, closing the
            # main window saves the rules, closes their window and ends the program.
            rules.js("""
                const [older, newer] = deep('app-view-filter-rules-rule');
                enter(one('app-view-filter-rules-rule-input.priority', older), '9');
                one('app-view-filter-rules-rule-delete', newer).shadowRoot.querySelector('button').click();
                return true;
            """)
            rules.wait_js("return deep('app-view-filter-rules-rule').length === 1")
            app.value("close", window="main")
            self.assertEqual(app.process.wait(timeout=d.WAIT), 0, app.output())
            with open(rules_path) as f:
                self.assertEqual(json.load(f)["data"], [{"action": {"type": "keep", "priority": 9},
                                                         "predicate": url_contains}])
        finally:
            app.stop()
            desktop.remove()


COPY_PREFIX = "vantory_browser_history_lock_safe_sqlite_"


def write_large_chromium_history(path, visits):
    """A Chromium "History" with this many visits: long enough to read that
    a discovery is still at it when the program is asked to quit."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    db = sqlite3.connect(path)
    db.executescript("""
        CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR);
        CREATE TABLE visits(id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL);
    """)
    db.executemany("INSERT INTO urls VALUES(?, ?)", ((i, f"https://site{i % 5000}.example/p{i}") for i in range(visits)))
    db.executemany("INSERT INTO visits(url, visit_time) VALUES(?, ?)",
                   ((i, 13_300_000_000_000_000 + i) for i in range(visits)))
    db.commit()
    db.close()


def ended_process_id():
    child = os.fork()
    if child == 0:
        os._exit(0)
    os.waitpid(child, 0)
    return child


DISCOVER = """
    const profile = {browser: 'chromium', profile: {name: 'Person', id: 'Default', is_default: true}};
    const source = {type: 'browser_history', config: {browser_profiles: [profile]}};
    window.vantoryShell.invoke('vantory_discover', {
        bootstrappedDataSources: [{data_source: source, source_id: 1}],
        onProgress: window.vantoryShell.channel(() => {}),
    }).catch(() => {});
    return true;
"""


class QuitTest(unittest.TestCase):
    """The private copies of browser databases go with the program, however
    it is asked to quit, and a start clears what a killed one left."""

    def private_copies(self, tmp):
        return sorted(n for n in os.listdir(tmp) if n.startswith(COPY_PREFIX))

    def test_quitting_during_a_discovery_leaves_no_private_copy(self):
        for how in ("SIGTERM", "SIGINT", "close"):
            with self.subTest(quit=how):
                desktop = Desktop()
                tmp = os.path.join(desktop.root, "tmp")
                os.makedirs(tmp)
                desktop.env["TMPDIR"] = tmp
                write_large_chromium_history(os.path.join(desktop.home, ".config/chromium/Default/History"),
                                             300_000)
                stale = os.path.join(tmp, f"{COPY_PREFIX}{ended_process_id()}_1")
                os.makedirs(stale)
                open(os.path.join(stale, "History"), "w").close()
                app = desktop.start("app-quit-" + how.lower())
                try:
                    # The setup step has run once the control connection answers.
                    self.assertEqual(self.private_copies(tmp), [], "a killed program's copy stays after a start")
                    app.eval(DISCOVER)
                    # Stopped while a copy exists, the program is told to quit
                    # with the copy still there.
                    while True:
                        app.wait_until(lambda: self.private_copies(tmp), timeout=60)
                        os.kill(app.process.pid, signal.SIGSTOP)
                        if self.private_copies(tmp):
                            break
                        os.kill(app.process.pid, signal.SIGCONT)
                    if how == "close":
                        os.kill(app.process.pid, signal.SIGCONT)
                        try:
                            app.request("close", window="main")
                        except RuntimeError:
                            pass  # the answer may go with the program
                    else:
                        os.kill(app.process.pid, getattr(signal, how))
                        os.kill(app.process.pid, signal.SIGCONT)
                    self.assertEqual(app.process.wait(timeout=60), 0, app.output())
                    self.assertEqual(self.private_copies(tmp), [], app.output())
                finally:
                    app.stop()
                    desktop.remove()


if __name__ == "__main__":
    unittest.main(verbosity=2)
