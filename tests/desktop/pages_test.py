"""The page framework and the kit in the real WebKit, in the page test host
with fixture answers in place of the program's commands: the window
background from the design tokens, a preference update re-rendering a page
in another language, a page deciding on its window's close, and screenshots
of the kit and the notices page in light and dark."""
import json
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import page_driver as d  # noqa: E402

# --ui-color-background of the design tokens, light and dark, as 8-bit components.
LIGHT_BACKGROUND = (235, 241, 250)
DARK_BACKGROUND = (29, 40, 52)
PREFERENCES_UPDATE = "app://preferences/update"
ENGLISH = {"minimumConfidence": 100, "unusedAccountThresholdDays": 356, "rarelyUsedAccountMaxDifferentDays": 3,
           "locale": "en", "advancedMode": False}

display = d.DisplayModule()
setUpModule = display.start
tearDownModule = display.stop


def start_host(label):
    """The page test host with the one window `label` of the fixture open."""
    with open(os.path.join(HERE, "fixtures", "pages.json")) as f:
        fixture = json.load(f)
    for window in fixture["windows"]:
        window["createAtStart"] = window["label"] == label
    return d.PageHost(display.name, fixture, name=f"pages-{label}")


def started(element):
    return f"return !!document.querySelector('{element}')?.shadowRoot?.firstElementChild"


def backgrounds(host, window):
    return [tuple(c["args"]["color"]) for c in host.value("calls")
            if c["command"] == "app_window_set_background_color" and c["window"] == window]


def near(colour, target, tolerance=1):
    return d.near(colour, target, tolerance)


def screenshot(host, window, name):
    return d.Page(host, window).screenshot(name, least_colours=0)[1]


def assert_page_background(test, png, background, other):
    test.assertGreater(d.share(png, background), 0.05, f"little of the page has the background {background}")
    test.assertLess(d.share(png, other), 0.01, f"the page still shows the background {other}")


def in_dark(host, window, work):
    """Runs `work` while the desktop prefers dark colours."""
    host.value("colorScheme", dark=True)
    try:
        host.wait_for("return matchMedia('(prefers-color-scheme: dark)').matches", window=window)
        return work()
    finally:
        host.value("colorScheme", dark=False)
        host.wait_for("return !matchMedia('(prefers-color-scheme: dark)').matches", window=window)


NOTICES_HEADING = """
    const view = document.querySelector('vantory-notices')?.shadowRoot?.querySelector('app-view-notices');
    const title = view?.shadowRoot?.querySelector('[slot=title]')?.textContent.trim();
    return title ? {title, lang: document.documentElement.lang} : null;
"""


NOTICE_ENTRIES = """
    const view = document.querySelector('vantory-notices').shadowRoot.querySelector('app-view-notices');
    return [...view.shadowRoot.querySelectorAll('app-view-notices-license')].map((entry) => entry.license.name);
"""

OPEN_NOTICE = """
    const view = document.querySelector('vantory-notices').shadowRoot.querySelector('app-view-notices');
    const entry = [...view.shadowRoot.querySelectorAll('app-view-notices-license')]
        .find((e) => e.license.name === %s);
    entry.scrollIntoView();
    const details = entry.shadowRoot.querySelector('details');
    details.open = %s;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const body = details.querySelector('pre');
    return {heading: details.querySelector('h2').textContent.trim(), text: body?.textContent ?? null,
            width: body?.clientWidth ?? 0, scrollWidth: body?.scrollWidth ?? 0};
"""

# The libraries the native program links: the web view, the windows, the
# e-mail parser, the browser histories' database, TLS, URLs, Brotli.
NATIVE_PACKAGES = {"libwebkit2gtk-4.1-0", "libjavascriptcoregtk-4.1-0", "libsoup-3.0-0", "libgtk-3-0",
                   "libgdk-pixbuf-2.0-0", "libglib2.0-0", "libgmime-3.0-0", "libsqlite3-0", "libssl3",
                   "libbrotli1"}


class NoticesPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = start_host("notices")
        cls.host.wait_for(started("vantory-notices"), window="notices")

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()

    def test_the_start_sets_the_window_background_before_reading_the_preferences(self):
        start = [c["command"] for c in self.host.value("calls")][:2]
        self.assertEqual(start, ["app_window_set_background_color", "app_preferences_get_preferences"])
        self.assertTrue(near(backgrounds(self.host, "notices")[0], LIGHT_BACKGROUND), backgrounds(self.host, "notices"))

    def test_the_window_background_follows_the_colour_scheme(self):
        before = len(backgrounds(self.host, "notices"))
        in_dark(self.host, "notices", lambda: self.host.wait_until(
            lambda: len(backgrounds(self.host, "notices")) > before))
        self.host.wait_until(lambda: len(backgrounds(self.host, "notices")) >= before + 2)
        dark, light = backgrounds(self.host, "notices")[before:before + 2]
        self.assertTrue(near(dark, DARK_BACKGROUND), dark)
        self.assertTrue(near(light, LIGHT_BACKGROUND), light)

    def test_a_preference_update_switches_the_language_without_a_reload(self):
        reads = [c for c in self.host.value("calls") if c["command"] == "app_preferences_get_preferences"]
        cases = [("de", "Anmerkungen", "de"), ("en-GB", "Notices", "en"), ("de-AT", "Anmerkungen", "de"),
                 ("fr", "Notices", "en"), ("DE-de", "Anmerkungen", "de"), ("en", "Notices", "en")]
        self.host.eval("window.sameDocument = true; return true", window="notices")
        for locale, title, lang in cases:
            with self.subTest(locale=locale):
                self.host.value("emit", event=PREFERENCES_UPDATE, payload=dict(ENGLISH, locale=locale))
                heading = self.host.wait_until(lambda: (lambda v: v if v and v["title"] == title else None)(
                    self.host.eval(NOTICES_HEADING, window="notices")))
                self.assertEqual(heading["lang"], lang)
        self.assertTrue(self.host.eval("return window.sameDocument === true", window="notices"))
        # The update carries the whole record: nothing is read again.
        self.assertEqual(len([c for c in self.host.value("calls")
                              if c["command"] == "app_preferences_get_preferences"]), len(reads))

    def test_notices_page_screenshots_in_light_and_dark(self):
        self.host.wait_for(NOTICES_HEADING, window="notices")
        light = screenshot(self.host, "notices", "pages-notices-light.png")
        dark = in_dark(self.host, "notices", lambda: screenshot(self.host, "notices", "pages-notices-dark.png"))
        for png in (light, dark):
            self.assertGreater(len(d.colours(png)), 20, "the notices page looks blank")
        assert_page_background(self, light, LIGHT_BACKGROUND, DARK_BACKGROUND)
        assert_page_background(self, dark, DARK_BACKGROUND, LIGHT_BACKGROUND)

    def test_the_native_programs_packages_are_listed_with_the_pages_packages_in_name_order(self):
        self.host.wait_for(NOTICES_HEADING, window="notices")
        names = self.host.eval(NOTICE_ENTRIES, window="notices")
        self.assertLessEqual(NATIVE_PACKAGES | {"lit", "micromark"}, set(names))
        self.assertTrue(any(name.startswith("libicu") for name in names), names)
        self.assertEqual([n.lower() for n in names], sorted(n.lower() for n in names))

        opened = self.host.eval(OPEN_NOTICE % (json.dumps("libwebkit2gtk-4.1-0"), "true"), window="notices")
        try:
            # The package's copyright file (where the system keeps it), its
            # long lines wrapped inside the card.
            self.assertTrue(opened["heading"], opened)
            if opened["text"] is not None:
                self.assertGreater(len(opened["text"]), 1000, opened["heading"])
                self.assertLessEqual(opened["scrollWidth"], opened["width"] + 1, opened["heading"])
            screenshot(self.host, "notices", "pages-notices-native-package.png")
        finally:
            self.host.eval(OPEN_NOTICE % (json.dumps("libwebkit2gtk-4.1-0"), "false"), window="notices")


class KitPageTest(unittest.TestCase):
    def test_kit_screenshots_in_light_and_dark(self):
        host = start_host("kit")
        try:
            host.wait_for(started("test-kit"), window="kit")
            host.wait_for("""
                const page = document.querySelector('test-kit').shadowRoot;
                return page.querySelectorAll('ui-card').length === 7 && !!page.querySelector('ui-input-range')?.shadowRoot;
            """, window="kit")
            light = screenshot(host, "kit", "pages-kit-light.png")
            dark = in_dark(host, "kit", lambda: screenshot(host, "kit", "pages-kit-dark.png"))
            for png in (light, dark):
                self.assertGreater(len(d.colours(png)), 60, "the kit page looks blank")
            assert_page_background(self, light, LIGHT_BACKGROUND, DARK_BACKGROUND)
            assert_page_background(self, dark, DARK_BACKGROUND, LIGHT_BACKGROUND)
            self.assertNotIn("Error", host.output())
        finally:
            host.stop()


class CloseRequestTest(unittest.TestCase):
    def test_the_page_decides_whether_its_window_closes(self):
        host = start_host("veto")
        try:
            host.wait_for(started("test-veto"), window="veto")
            page = d.Page(host, "veto")
            page.js("await window.closeListening; return true")  # and the page's watchers run

            host.value("close", window="veto")
            page.wait_js("return window.closeRequests === 1")
            page.settle()  # the handler has decided, and its answer is back
            self.assertIsNotNone(host.window("veto"), "a vetoed close closed the window")

            host.eval("window.allowClose = true; return true", window="veto")
            host.value("close", window="veto")
            # The last window has gone: the host ends as the program does.
            self.assertEqual(host.process.wait(timeout=d.WAIT), 0)
        finally:
            host.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
