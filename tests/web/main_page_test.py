"""The main window's page in the real WebKit, in the page test host with
fixture answers in place of the program's commands: the data-source view and
its three forms, the confirmations, the numbering of sources, files dropped
with the window's native drop events, the progress view with its failure
dialog, and the results view with its details, in English and German.
Screenshots of each view stay in the artefacts folder."""
import datetime
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import page_driver as d  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixtures", "main.json")
PREFERENCES_UPDATE = d.PREFERENCES_UPDATE
ENGLISH = d.PREFERENCES
STAGES = ["estimate_task_size", "collect", "collect_merge", "aggregate_service_cluster",
          "aggregate_partition_service_cluster", "aggregate_identity_cluster", "aggregate_accounts"]

with open(FIXTURE) as f:
    DEFAULT_ANSWERS = json.load(f)["commands"]

display = d.DisplayModule()
setUpModule = display.start
tearDownModule = display.stop


def find(selector, inner=None):
    """The script expression of an element: `$(selector)`, or `inner` in its shadow root."""
    expr = f"$({json.dumps(selector)})"
    return f"{expr}?.shadowRoot?.querySelector({json.dumps(inner)})" if inner else expr


class MainPage(unittest.TestCase):
    """One page test host per class; every test starts on a freshly loaded
    page with the fixture's answers. Scripts find elements with `$$` and `$`
    through every shadow root ("A >> B" finds B anywhere inside A)."""

    @classmethod
    def setUpClass(cls):
        cls.host = d.PageHost(display.name, FIXTURE, pages=os.environ["VANTORY_WEB_PAGES"])
        cls.page = d.Page(cls.host)

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()

    def setUp(self):
        self.host.value("answers", commands=DEFAULT_ANSWERS)
        self.host.reload(before="window.leaving = true; ")
        try:
            self.wait("return !window.leaving && !!$('app-view-bootstrap-topbar >> #discover-accounts')")
        except AssertionError:
            page = self.host.request("eval", window="main", script="return {address: location.href, "
                                     "state: document.readyState, leaving: !!window.leaving}")
            raise AssertionError(f"the page did not start again: {page}; last calls "
                                 f"{self.host.value('calls')[-4:]}; host output:\n{self.host.output()[-2000:]}")
        self.wait("return $$('app-view-bootstrap-sidebar >> ui-empty-state').length === 1")
        self.calls_seen = len(self.host.value("calls"))
        self.dialogs_seen = len(self.host.value("dialogs"))

    # --- the page --------------------------------------------------------

    def js(self, body):
        return self.page.js(body)

    def wait(self, body, timeout=None):
        return self.page.wait_js(body, timeout)

    def eventually(self, get, expected):
        """Waits until `get()` gives `expected`; fails showing the last difference."""
        try:
            d.wait_until(lambda: get() == expected)
        except AssertionError:
            pass
        self.assertEqual(get(), expected)

    def text(self, selector):
        return self.js(f"return shown($({json.dumps(selector)}))")

    def wait_text(self, selector, expected):
        self.wait(f"return shown($({json.dumps(selector)})) === {json.dumps(expected)}")

    def point(self, selector, inner=None):
        """The middle of an element (or of `inner` in its shadow root), scrolled into view."""
        return self.page.point(find(selector, inner), scroll="center")

    def click(self, selector, inner=None):
        """A real click, through the page's own hit testing."""
        self.page.click(find(selector, inner), scroll="center")

    def toggle(self, selector):
        """Clicks the box of a kit checkbox and waits for it to change."""
        checked = self.js(f"return $({json.dumps(selector)}).checked")
        self.click(selector, "input")
        self.wait(f"return $({json.dumps(selector)}).checked === {json.dumps(not checked)}")

    def hover(self, selector):
        self.page.pointer(self.point(selector))

    def pointer_away(self):
        self.page.pointer([2, 690])

    def type(self, selector, value):
        """Enters a value into a kit input, as typing ends with it."""
        self.js(f"""
            const input = $({json.dumps(selector)}).shadowRoot.querySelector('input');
            input.value = {json.dumps(value)};
            input.dispatchEvent(new Event('input', {{bubbles: true, composed: true}}));
            return true;
        """)

    def preferences(self, **changes):
        self.host.value("emit", event=PREFERENCES_UPDATE, payload=dict(ENGLISH, **changes))

    def screenshot(self, name, settle=True):
        return self.page.screenshot(name, settle=settle, least_colours=40)[1]

    # --- what the page did -----------------------------------------------

    def calls(self, command=None):
        new = self.host.value("calls")[self.calls_seen:]
        return [c for c in new if command is None or c["command"] == command]

    def args(self, command):
        return [c["args"] for c in self.calls(command)]

    def dialogs(self):
        return self.host.value("dialogs")[self.dialogs_seen:]

    def wait_dialogs(self, count):
        return self.host.wait_until(lambda: (lambda d: d if len(d) >= count else None)(self.dialogs()))

    # --- flows the tests share --------------------------------------------

    def open_form(self, kind):
        self.click("#configure-data-source", "button")
        self.click(f"#configure-{kind}")

    def start_discovery(self):
        """Clicks "Discover Accounts" once it takes clicks; the discovery's call."""
        self.wait("return !$('#discover-accounts').hasAttribute('disabled')")
        self.click("#discover-accounts")
        try:
            return self.host.wait_until(lambda: self.calls("vantory_discover"))[-1]
        except AssertionError:
            raise AssertionError("the click on \"Discover Accounts\" started no discovery") from None

    def source_cards(self):
        """(id, title, description, selected) of every source card, in order."""
        return [tuple(card) for card in self.js("""
            return $$('app-view-bootstrap-source-card').map((card) => {
              const inner = card.shadowRoot.querySelector('[data-source-id]');
              return [Number(inner.dataset.sourceId), text(inner.querySelector('.title')),
                      text(inner.querySelector('.description')), inner.selected];
            });
        """)]

    def add_email_source(self, host="imap.example.org", username="me@example.org"):
        self.open_form("email_inbox")
        self.wait("return !!$('ui-input#host')")
        self.type("ui-input#host", host)
        self.type("ui-input#username", username)
        self.type("ui-input#password", "secret")
        self.click("#save")
        self.wait(f"return $$('app-view-bootstrap-source-card').some((c) => text(c).includes({json.dumps(host)}))")


# Whether the explanation's arrow shows, where it ends, and the points below
# the two buttons where it should end.
ARROW = """
const arrow = () => {
  const layer = $('app-view-bootstrap-highlight-arrow');
  const d = layer.shadowRoot.querySelector('path.line')?.getAttribute('d');
  const below = (id) => {
    const b = $(id).getBoundingClientRect();
    return [b.left + b.width / 2, b.bottom + 15];
  };
  return {visible: layer.hasAttribute('visible'), end: d ? d.match(/-?[0-9.]+/g).map(Number).slice(-2) : null,
          configure: below('#configure-data-source'), discover: below('#discover-accounts')};
};
const endsAt = (a, point) => !!a.end && Math.abs(a.end[0] - point[0]) < 1 && Math.abs(a.end[1] - point[1]) < 1;
"""


class DataSourceViewTest(MainPage):
    def field_errors(self):
        return self.js("""
            return $$('ui-form-control[invalid]').map((control) =>
              [control.querySelector('ui-input, ui-checkbox').id, text(control.querySelector('[slot=error]'))]);
        """)

    def save_enabled(self):
        return self.js("return !$('#save').hasAttribute('disabled')")

    def test_first_start_explains_the_steps_and_points_at_their_buttons(self):
        start = [c["command"] for c in self.host.value("calls")[self.calls_seen - 3:self.calls_seen]]
        self.assertEqual(start, ["app_window_set_background_color", "app_preferences_get_preferences",
                                 "vantory_clear_discovery_errors"])
        self.assertEqual([self.text(f"#step-{n} >> h3") for n in (1, 2, 3)],
                         ["Configure Your Data Sources", "Scan & Analyze", "Review & Manage"])
        self.assertEqual(self.text("app-view-bootstrap-sidebar >> #heading"), "Configure Data Source")
        self.assertEqual(self.text("app-view-bootstrap-sidebar >> ui-empty-state"), "No data source selected.")

        # Nothing to discover yet: the button is disabled and a click does nothing.
        self.assertTrue(self.js("return $('#discover-accounts').hasAttribute('disabled')"))
        self.page.click_nothing(find("#discover-accounts"))
        self.assertFalse(self.js("return watched.sent.includes('vantory_discover')"))
        self.assertEqual(self.calls("vantory_discover"), [])
        self.assertTrue(self.js("return !!$('app-view-bootstrap-explanation')"))

        # Pointing at a step draws the arrow to the button it talks about; it
        # never takes the pointer itself.
        self.assertFalse(self.js(ARROW + "return arrow().visible"))
        for step, button in [("#step-1", "configure"), ("#step-2", "discover")]:
            with self.subTest(step=step):
                self.hover(step)
                self.wait(ARROW + f"const a = arrow(); return a.visible && endsAt(a, a.{button})")
                self.assertEqual(self.js("return getComputedStyle($('app-view-bootstrap-highlight-arrow'))"
                                         ".pointerEvents"), "none")
        self.screenshot("main-data-sources-en.png")
        self.pointer_away()
        self.wait(ARROW + "return !arrow().visible")

    def test_an_email_source_is_checked_numbered_and_edited_in_place(self):
        self.open_form("email_inbox")
        self.wait("return !!$('ui-input#host')")
        self.assertEqual(self.text("app-view-bootstrap-sidebar >> #heading"), "Configure Email Inbox")
        self.assertIn('Clicking "Save" does not start scanning', self.text("app-view-bootstrap-sidebar >> [slot=header]"))
        self.assertTrue(self.js("return $('#configure-email_inbox').hasAttribute('active')"))
        self.assertEqual(len(self.calls("vantory_email_inbox_llm_get_availability")), 1)
        # Outside advanced mode neither TLS nor the unavailable language model is offered.
        self.assertEqual(self.js("return [!!$('#use-tls'), !!$('#use-llm'), !!$('#include-trash')]"),
                         [False, False, True])
        self.assertFalse(self.save_enabled())

        # Errors show once the form is touched, under the fields still empty.
        self.type("ui-input#host", "imap.example.org")
        self.wait("return $$('ui-form-control[invalid]').length === 2")
        self.assertEqual(self.field_errors(), [["username", "This field is required."],
                                               ["password", "This field is required."]])
        self.type("ui-input#username", "me@example.org")
        self.type("ui-input#password", "secret")
        for port, error, valid in [("0", "This field must be greater than 0.", False),
                                   ("70000", "This field must not be greater than 65535.", False),
                                   ("99x", None, False), ("143", None, True), ("993", None, True)]:
            with self.subTest(port=port):
                self.type("ui-input#port", port)
                self.wait(f"return !$('#save').hasAttribute('disabled') === {json.dumps(valid)}")
                self.assertEqual(self.field_errors(), [["port", error]] if error else [])
        self.toggle("#include-trash")
        self.screenshot("main-email-form-en.png")

        self.click("#save")
        self.wait("return $$('app-view-bootstrap-source-card').length === 1")
        imap = {"host": "imap.example.org", "port": 993, "username": "me@example.org", "password": "secret",
                "tls_mode": "tls_implicit"}
        self.assertEqual(self.args("vantory_bootstrap_data_source"), [
            {"sourceId": 1, "dataSource": {"type": "email_inbox", "config": {
                "imap_config": imap, "include_trash": True, "use_llm": False}}}])
        self.assertEqual(self.source_cards(), [(1, "imap.example.org", "me@example.org", False)])
        self.wait("return !$('#discover-accounts').hasAttribute('disabled') && !$('app-view-bootstrap-explanation')")
        self.assertEqual(self.text("app-view-bootstrap-sidebar >> ui-empty-state"), "No data source selected.")
        # The password lives in the page's memory only.
        self.assertEqual(self.js("return [localStorage.length, sessionStorage.length, document.cookie]"), [0, 0, ""])

        # Editing in advanced mode: TLS can be switched off (a warning for port
        # 993, but it saves), the language model is shown as unavailable.
        self.preferences(advancedMode=True)
        self.click("app-view-bootstrap-source-card")
        self.wait("return !!$('#use-tls') && !!$('#delete')")
        self.assertEqual(self.text("app-view-bootstrap-sidebar >> #heading"), "Edit Email Inbox")
        self.assertEqual(self.source_cards(), [(1, "imap.example.org", "me@example.org", True)])
        self.assertEqual(self.js("return ['host', 'username', 'password', 'port'].map((id) =>"
                                 " $(`ui-input#${id}`).shadowRoot.querySelector('input').value)"),
                         ["imap.example.org", "me@example.org", "secret", "993"])
        self.assertTrue(self.save_enabled())
        self.assertEqual(self.js("return [$('#use-tls').checked, $('#use-llm').checked,"
                                 " $('#use-llm').shadowRoot.querySelector('input').disabled]"), [True, False, True])
        self.assertEqual(self.field_errors(), [["use-llm", "Your device does not support Apple Intelligence."]])
        self.toggle("#use-tls")
        self.wait("return $$('ui-form-control[invalid]').length === 2")
        self.assertEqual(self.field_errors()[0], ["use-tls", "Port 993 requires TLS to be enabled."])
        self.assertTrue(self.save_enabled())
        self.click("#save")
        self.wait("return $$('app-view-bootstrap-sidebar >> ui-empty-state').length === 1")
        self.assertEqual(self.args("vantory_bootstrap_data_source")[-1]["sourceId"], 1)
        self.assertEqual(self.args("vantory_bootstrap_data_source")[-1]["dataSource"]["config"]["imap_config"],
                         dict(imap, tls_mode="plain"))
        self.assertEqual(self.source_cards(), [(1, "imap.example.org", "me@example.org", False)])

    def test_browser_profiles_give_one_source_per_browser_and_an_edit_lists_its_own_browser_only(self):
        self.open_form("browser_history")
        self.wait("return !!$('#browser-chrome') && !!$('#browser-firefox')")
        # Installed are Chrome and Firefox; Safari is never asked for.
        self.assertEqual([a["browser"]["type"] for a in self.args("vantory_browser_history_is_installed")],
                         ["chrome", "chromium", "edge", "firefox"])
        self.assertEqual([a["browser"]["type"] for a in self.args("vantory_browser_history_get_profiles")],
                         ["chrome", "firefox"])
        self.assertEqual(self.js("""
            return $$('app-view-bootstrap-source-browser-history-form-profile-list').map((list) =>
              [list.id, text(list.shadowRoot.querySelector('[slot=legend]')),
               $$('ui-checkbox', list).map((box) => [box.dataset.profileId, text(box), box.checked])]);
        """), [["browser-chrome", "Google Chrome", [["Default", "Default Profile", False], ["Profile 1", "Work", False]]],
               ["browser-firefox", "Mozilla Firefox", [["abcd1234.default-release", "abcd1234.default-release", False]]]])
        self.assertFalse(self.js("return !$('#save').hasAttribute('disabled')"))
        self.toggle("#browser-chrome >> ui-checkbox[data-profile-id='Default']")
        self.toggle("#browser-firefox >> ui-checkbox")
        self.screenshot("main-browser-form-en.png")
        self.click("#save")
        self.wait("return $$('app-view-bootstrap-source-card').length === 2")
        chrome_default = {"browser": "chrome", "profile": {"name": None, "id": "Default", "is_default": True}}
        chrome_work = {"browser": "chrome", "profile": {"name": "Work", "id": "Profile 1", "is_default": False}}
        firefox = {"browser": "firefox", "profile": {"name": None, "id": "abcd1234.default-release", "is_default": False}}
        self.assertEqual(self.args("vantory_bootstrap_data_source"), [
            {"sourceId": 1, "dataSource": {"type": "browser_history", "config": {"browser_profiles": [chrome_default]}}},
            {"sourceId": 2, "dataSource": {"type": "browser_history", "config": {"browser_profiles": [firefox]}}}])
        self.assertEqual(self.source_cards(), [(1, "Google Chrome", "Default Profile", False),
                                               (2, "Mozilla Firefox", "abcd1234.default-release", False)])

        before = len(self.calls("vantory_browser_history_is_installed"))
        self.click("app-view-bootstrap-source-card")
        self.wait("return !!$('#browser-chrome') && !!$('#delete')")
        self.assertEqual(self.text("app-view-bootstrap-sidebar >> #heading"), "Edit Browser History")
        self.assertEqual(self.js("return $$('app-view-bootstrap-source-browser-history-form-profile-list')"
                                 ".map((list) => list.id)"), ["browser-chrome"])
        self.assertEqual([a["browser"]["type"] for a in self.args("vantory_browser_history_is_installed")[before:]],
                         ["chrome"])
        self.toggle("#browser-chrome >> ui-checkbox[data-profile-id='Profile 1']")
        self.click("#save")
        self.wait("return $$('app-view-bootstrap-sidebar >> ui-empty-state').length === 1")
        self.assertEqual(self.args("vantory_bootstrap_data_source")[-1], {"sourceId": 1, "dataSource": {
            "type": "browser_history", "config": {"browser_profiles": [chrome_default, chrome_work]}}})
        self.assertEqual(self.source_cards(), [(1, "Google Chrome", "Default Profile and Work", False),
                                               (2, "Mozilla Firefox", "abcd1234.default-release", False)])

        # A listing that fails shows its error in place of the form.
        answers = DEFAULT_ANSWERS["vantory_browser_history_get_profiles"]
        self.host.value("answers", commands={"vantory_browser_history_get_profiles": [answers[0], {
            "when": {"browser": {"type": "firefox"}},
            "reject": {"type": "firefox", "details": {"type": "missing_profiles_database"}}}]})
        self.open_form("browser_history")
        self.wait("return !!$('app-view-bootstrap-sidebar >> app-error')")
        self.assertEqual(self.js("""
            const box = $('app-view-bootstrap-sidebar >> app-error');
            return [text($('#message', box)), text($('#resolution', box)), !!$('#browser-chrome'), !!$('ui-form')];
        """), ["Your browser profiles database could not be found.", "Please ensure your browser is installed correctly.",
               False, False])

    def test_unsaved_changes_and_deletion_are_confirmed_and_ids_are_never_given_twice(self):
        self.add_email_source("imap.one.example")
        self.add_email_source("imap.two.example")
        self.assertEqual([card[0] for card in self.source_cards()], [1, 2])

        # Choosing the kind already being configured closes an untouched form.
        self.open_form("email_inbox")
        self.wait("return !!$('ui-input#host')")
        self.open_form("email_inbox")
        self.wait("return $$('app-view-bootstrap-sidebar >> ui-empty-state').length === 1")

        # A touched form asks first; "Cancel" keeps it as it is, "Ok" discards it.
        self.open_form("email_inbox")
        self.wait("return !!$('ui-input#host')")
        self.type("ui-input#host", "imap.three.example")
        self.host.value("answerDialogs", answers=["cancel"])
        self.click("#configure-data-source", "button")
        self.click("#configure-browser_history")
        self.wait_dialogs(1)
        self.page.settle()  # the question has its answer, and the page has acted on it
        self.assertEqual(self.text("app-view-bootstrap-sidebar >> #heading"), "Configure Email Inbox")
        self.assertEqual(self.js("return $('ui-input#host').value"), "imap.three.example")
        self.host.value("answerDialogs", answers=["ok"])
        self.click("app-view-bootstrap-source-card")  # the first card
        self.wait("return !!$('#delete')")
        self.assertEqual(self.text("app-view-bootstrap-sidebar >> #heading"), "Edit Email Inbox")
        unsaved = ("confirm", "main", "Unsaved Changes", "You have unsaved changes. Are you sure you want to discard them?",
                   ["Cancel", "Ok"])
        self.assertEqual([(d["kind"], d["window"], d["title"], d["message"], d["buttons"]) for d in self.dialogs()],
                         [unsaved, unsaved])

        # Deleting asks too; "Cancel" keeps the source.
        delete = ("confirm", "Delete Data Source", "Are you sure you want to delete this data source? If you change "
                  "your mind, you will have to configure it again.", ["Cancel", "Ok"])
        self.host.value("answerDialogs", answers=["cancel"])
        self.click("#delete")
        self.wait_dialogs(3)
        self.page.settle()
        self.assertEqual(len(self.source_cards()), 2)
        self.host.value("answerDialogs", answers=["ok"])
        self.click("#delete")
        self.wait("return $$('app-view-bootstrap-source-card').length === 1")
        self.assertEqual([(d["kind"], d["title"], d["message"], d["buttons"]) for d in self.dialogs()[2:]],
                         [delete, delete])
        self.assertEqual(self.text("app-view-bootstrap-sidebar >> #heading"), "Configure Data Source")
        self.assertEqual(self.source_cards(), [(2, "imap.two.example", "me@example.org", False)])

        # A check that fails uses up its id too. While it runs, the form is
        # disabled under the sidebar's loading overlay.
        self.host.value("answers", commands={"vantory_bootstrap_data_source": {"delayMs": 1500, "reject": {
            "type": "data_source_email_inbox", "details": {"type": "imap_connect", "details": {
                "type": "tls", "details": "certificate verify failed"}}}}})
        self.open_form("email_inbox")
        self.wait("return !!$('ui-input#host')")
        self.type("ui-input#host", "imap.four.example")
        self.type("ui-input#username", "me@example.org")
        self.type("ui-input#password", "secret")
        self.click("#save")
        self.wait("return $('app-layout-sidebar').hasAttribute('loading')")
        self.assertEqual(self.js("return [$('#save').hasAttribute('disabled'),"
                                 " $('ui-input#host').shadowRoot.querySelector('input').disabled]"), [True, True])
        self.wait("return !!$('app-view-bootstrap-sidebar >> app-error')")
        self.assertEqual(self.js("return [$('app-layout-sidebar').hasAttribute('loading'),"
                                 " $('ui-input#host').shadowRoot.querySelector('input').disabled]"), [False, False])
        self.assertEqual(self.js("""
            const box = $('app-view-bootstrap-sidebar >> app-error');
            return ['#message', '#resolution', '#details'].map((id) => text($(id, box)));
        """), ["An error occurred while establishing a secure connection.",
               "Ensure the server supports a secure connection and that your system time is correct.", None])
        # The details only in advanced mode.
        self.preferences(advancedMode=True)
        self.wait("return !!$('app-view-bootstrap-sidebar >> app-error >> #details')")
        self.assertEqual(self.text("app-error >> #details"), "Show details certificate verify failed")
        # The form stays as entered, and leaving it still asks.
        self.assertEqual(self.js("return $('ui-input#host').value"), "imap.four.example")
        self.assertEqual(len(self.source_cards()), 1)
        self.host.value("answerDialogs", answers=["cancel"])
        self.click("#configure-data-source", "button")
        self.click("#configure-browser_history")
        self.assertEqual(self.wait_dialogs(5)[4]["title"], "Unsaved Changes")
        self.page.settle()
        self.assertEqual(self.js("return $('ui-input#host').value"), "imap.four.example")

        self.host.value("answers", commands={"vantory_bootstrap_data_source": DEFAULT_ANSWERS[
            "vantory_bootstrap_data_source"]})
        self.click("#save")
        self.wait("return $$('app-view-bootstrap-source-card').length === 2")
        self.assertEqual([a["sourceId"] for a in self.args("vantory_bootstrap_data_source")], [1, 2, 3, 4])
        self.assertEqual([card[0] for card in self.source_cards()], [2, 4])


ZONE = "app-view-bootstrap-source-password-manager-form-drop-zone"


class PasswordManagerFormTest(MainPage):
    def setUp(self):
        super().setUp()
        self.scratch = tempfile.TemporaryDirectory(prefix="vantory-exports-")
        self.apple = os.path.join(self.scratch.name, "Passwords.csv")
        self.keepass = os.path.join(self.scratch.name, "KeePassXC export.csv")
        self.notes = os.path.join(self.scratch.name, "notes.txt")
        self.files = {self.apple: {"type": "apple_passwords", "details": {"path": self.apple}},
                      self.keepass: {"type": "keepass_xc", "details": {"path": self.keepass}}}
        for path in (self.apple, self.keepass, self.notes):
            with open(path, "w") as f:
                f.write("\n")
        self.host.value("answers", commands={"vantory_password_manager_detect": [
            {"when": {"filePath": path}, "resolve": file, "delayMs": 100} for path, file in self.files.items()] + [
            {"when": {}, "resolve": None, "delayMs": 100}]})

    def tearDown(self):
        self.scratch.cleanup()

    def drag(self, paths, to, via=None):
        """Drags files from outside the window and drops them at a point of the page."""
        self.page.drag_files(paths, to, via)

    def rows(self):
        return self.js("""
            return $$('app-view-bootstrap-source-password-manager-form-file-list-item').map((row) => {
              const format = row.shadowRoot.querySelector('.format');
              return [text(row.shadowRoot.querySelector('.name')), text(format), format.classList.contains('unknown')];
            });
        """)

    def test_dropped_files_are_recognised_in_order_and_each_becomes_a_source(self):
        self.open_form("password_manager")
        self.wait(f"return !!$('{ZONE}')")
        self.assertEqual(self.text(ZONE), "Drag files here to select them or click to choose files.")
        # What the zone shows, every change of it, while files are dragged:
        # recorded as the page changes it, not sampled.
        self.js(f"""
            window.zoneStates = [];
            const input = $('app-view-bootstrap-source-password-manager-form-file-input');
            const observed = new WeakSet();
            const observer = new MutationObserver(() => record());
            const watch = (root) => {{
              if (root && !observed.has(root)) {{
                observed.add(root);
                observer.observe(root, {{subtree: true, childList: true, attributes: true, characterData: true}});
              }}
            }};
            // A zone between its own renders (its text not yet following its
            // state) is no state of its own.
            const drop = 'Drop to select!';
            const record = () => {{
              const zone = $('{ZONE}');
              watch(zone?.shadowRoot);
              const loader = $('app-view-bootstrap-source-password-manager-form-file-input >> app-loader');
              const state = zone ? [zone.hasAttribute('dragging'), text(zone)] : [loader?.getAttribute('animation')];
              if (zone && (!state[1] || state[0] !== (state[1] === drop))) return;
              const last = window.zoneStates.at(-1);
              if (JSON.stringify(last) !== JSON.stringify(state)) window.zoneStates.push(state);
            }};
            watch(input.shadowRoot);
            window.recordZone = record;
            record();
            return true;
        """)
        zone = self.point(ZONE)
        self.drag([self.apple, self.notes], zone)
        self.wait("return $$('app-view-bootstrap-source-password-manager-form-file-list-item').length === 2")
        self.assertEqual([a["filePath"] for a in self.args("vantory_password_manager_detect")], [self.apple, self.notes])
        idle = [False, "Drag files here to select them or click to choose files."]
        # The zone comes back once the cards have flown in.
        self.wait("return window.zoneStates.length >= 4")
        self.assertEqual(self.js("return window.zoneStates"), [idle, [True, "Drop to select!"], ["flying-cards"], idle])
        self.assertEqual(self.rows(), [["Passwords.csv", "Apple Passwords", False], ["notes.txt", "Unknown format", True]])

        # Passing over the zone and dropping elsewhere recognises nothing.
        self.js("window.zoneStates.length = 0; window.recordZone(); return true")
        self.drag([self.keepass], to=(300, 600), via=zone)
        self.wait("return window.zoneStates.length >= 3")
        self.assertEqual(self.js("return window.zoneStates"), [idle, [True, "Drop to select!"], idle])
        self.assertEqual(len(self.args("vantory_password_manager_detect")), 2)

        # A file dropped again keeps its place; new ones come after.
        self.drag([self.keepass, self.apple], zone)
        self.wait("return $$('app-view-bootstrap-source-password-manager-form-file-list-item').length === 3")
        self.assertEqual([row[0] for row in self.rows()], ["Passwords.csv", "notes.txt", "KeePassXC export.csv"])

        # "Remove" needs no confirmation.
        self.click("app-view-bootstrap-source-password-manager-form-file-list-item:nth-of-type(2) >> .remove")
        self.wait("return $$('app-view-bootstrap-source-password-manager-form-file-list-item').length === 2")
        self.assertEqual(self.dialogs(), [])

        self.preferences(advancedMode=True)
        self.wait("return !!$('#delete-afterwards')")
        self.assertEqual(self.text("#delete-afterwards"), "Delete export files after use")
        self.toggle("#delete-afterwards")
        # A long name is cut short of the button beside it.
        self.assertEqual(self.js("""
            return $$('app-view-bootstrap-source-password-manager-form-file-list-item').map((row) =>
              row.shadowRoot.querySelector('.name').getBoundingClientRect().right <=
              row.shadowRoot.querySelector('.remove').getBoundingClientRect().left);
        """), [True, True])
        self.screenshot("main-password-manager-form-en.png")
        self.click("#save")
        self.wait("return $$('app-view-bootstrap-source-card').length === 2")
        self.assertEqual(self.args("vantory_bootstrap_data_source"), [
            {"sourceId": n, "dataSource": {"type": "password_manager", "config": {
                "export_file": self.files[path], "delete_afterwards": False}}}
            for n, path in [(1, self.apple), (2, self.keepass)]])
        self.assertEqual(self.source_cards(), [(1, "Apple Passwords", self.apple, False),
                                               (2, "KeePassXC", self.keepass, False)])

    def test_outside_advanced_mode_the_form_says_that_the_chosen_files_will_be_deleted(self):
        self.host.value("answers", commands={"vantory_password_manager_select_files": [
            {"resolve": {self.apple: self.files[self.apple]}}, {"resolve": {self.keepass: self.files[self.keepass]}}]})
        self.open_form("password_manager")
        self.wait("return !!$('#delete-note')")
        self.assertFalse(self.js("return !!$('#delete-afterwards')"))
        self.assertEqual(self.text("#delete-note"), "The chosen files will be deleted after the discovery.")
        self.click(ZONE)
        self.wait("return $$('app-view-bootstrap-source-password-manager-form-file-list-item').length === 1")
        self.wait_text("#delete-note", "The chosen file will be deleted after the discovery.")
        self.screenshot("main-password-manager-form-note-en.png")
        self.preferences(locale="de")
        self.wait_text("#delete-note", "Die gewählte Datei wird nach der Suche gelöscht.")
        self.screenshot("main-password-manager-form-note-de.png")
        self.click(ZONE)
        self.wait_text("#delete-note", "Die gewählten Dateien werden nach der Suche gelöscht.")
        self.preferences(locale="en")
        self.wait_text("#delete-note", "The chosen files will be deleted after the discovery.")

        # Advanced mode puts the choice in the line's place; switched off again
        # it does not say what will not happen.
        self.preferences(advancedMode=True)
        self.wait("return !!$('#delete-afterwards') && !$('#delete-note')")
        self.toggle("#delete-afterwards")
        self.preferences(advancedMode=False)
        self.wait("return !$('#delete-afterwards')")
        self.assertFalse(self.js("return !!$('#delete-note')"))
        self.preferences(advancedMode=True)
        self.wait("return !!$('#delete-afterwards')")
        self.toggle("#delete-afterwards")
        self.preferences(advancedMode=False)
        self.wait("return !!$('#delete-note')")

        # Told or not, the files are deleted after use unless the choice says otherwise.
        self.click("#save")
        self.wait("return $$('app-view-bootstrap-source-card').length === 2")
        self.assertEqual([a["dataSource"]["config"]["delete_afterwards"] for a in self.args("vantory_bootstrap_data_source")],
                         [True, True])

    def test_the_zone_opens_the_chooser_for_several_files_or_for_the_one_replacing_an_edited_file(self):
        self.host.value("answers", commands={"vantory_password_manager_select_files": [
            {"reject": "Invalid file path selected"},
            {"resolve": {self.apple: self.files[self.apple], self.notes: None}}, {"resolve": {}}]})
        self.open_form("password_manager")
        # A failed choice shows above the zone; advanced mode adds the text as details.
        self.preferences(advancedMode=True)
        self.click(ZONE)
        self.wait("return !!$('app-view-bootstrap-source-password-manager-form-file-input >> app-error')")
        self.assertEqual(self.js("""
            const box = $('app-view-bootstrap-source-password-manager-form-file-input >> app-error');
            return [text($('#message', box)), text($('#details pre', box))];
        """), ["An unexpected error occured.", "Invalid file path selected"])
        self.click(ZONE)
        self.wait("return $$('app-view-bootstrap-source-password-manager-form-file-list-item').length === 2")
        self.assertFalse(self.js("return !!$('app-view-bootstrap-source-password-manager-form-file-input >> app-error')"))
        filters = {"Apple Passwords": ["csv"], "KeePassXC": ["csv"]}
        self.assertEqual(self.args("vantory_password_manager_select_files"),
                         [{"isSingleFile": False, "formatFilters": filters}] * 2)
        self.click("#save")
        self.wait("return $$('app-view-bootstrap-source-card').length === 1")

        # Editing: one file replaces the source's; a cancelled chooser leaves
        # none, and the form cannot be saved until one is chosen.
        self.click("app-view-bootstrap-source-card")
        self.wait_text(ZONE, "Replace the existing file by dropping a new file here or clicking to choose a file.")
        self.assertEqual(self.rows(), [["Passwords.csv", "Apple Passwords", False]])
        self.assertTrue(self.js("return !$('#save').hasAttribute('disabled')"))
        self.click(ZONE)
        self.wait("return $$('app-view-bootstrap-source-password-manager-form-file-list-item').length === 0")
        self.assertEqual(self.args("vantory_password_manager_select_files")[-1],
                         {"isSingleFile": True, "formatFilters": filters})
        self.wait("return $('#save').hasAttribute('disabled')")


def progress(task, done, total):
    return {"task_type": task, "total_tasks": total, "completed_tasks": done}


class ProgressViewTest(MainPage):
    ROWS = """
        return $$('app-view-progress-bar-timeline-row').map((row) => {
          const card = row.shadowRoot.querySelector('app-view-progress-bar-timeline-row-card');
          const fill = row.shadowRoot.querySelector('.fill');
          return [row.id, row.dataset.state, text($('.badge', card)), text($('.count', card)),
                  fill && [fill.classList[1], fill.style.height]];
        });
    """

    def discover(self):
        call = self.start_discovery()
        self.wait("return !!$('app-view-progress')")
        return call["args"]["onProgress"]["__channel"]

    def test_each_stage_shows_its_progress_as_the_messages_arrive(self):
        self.add_email_source()
        channel = self.discover()
        (args,) = self.args("vantory_discover")
        self.assertEqual(args["bootstrappedDataSources"], [{"data_source": {"type": "email_inbox", "config": {
            "imap_config": {"host": "imap.example.org", "port": 993, "username": "me@example.org",
                            "password": "secret", "tls_mode": "tls_implicit"},
            "include_trash": False, "use_llm": False}}, "source_id": 1}])
        self.assertEqual(self.text("app-view-progress-topbar"), "Searching your Accounts")
        self.assertEqual(self.js(self.ROWS), [[stage, "pending", "Pending", "", ["pending", ""]] for stage in STAGES[:6]]
                         + [["aggregate_accounts", "pending", "Pending", "", None]])

        def send(*messages):
            for message in messages:
                self.host.value("channel", window="main", channel=channel, message=message)

        send(progress("estimate_task_size", 1, 1), progress("collect", 3, 10))
        self.wait("return $('#collect')?.dataset.state === 'ongoing'")
        rows = self.js(self.ROWS)
        self.assertEqual(rows[0], ["estimate_task_size", "completed", "Completed", "1 / 1", ["fading", ""]])
        self.assertEqual(rows[1], ["collect", "ongoing", "Ongoing", "3 / 10", ["ongoing", "30%"]])
        self.screenshot("main-progress-en.png")  # once the sidebar has slid in

        send(progress("collect", 9, 10))
        self.wait("return text($('#collect >> .count')) === '9 / 10'")
        self.assertEqual(self.js(self.ROWS)[1][4], ["ongoing", "75%"])

        # The next stage has begun: the last one is done, whatever it said last.
        send(progress("collect_merge", 0, 1))
        self.wait("return $('#collect_merge')?.dataset.state === 'ongoing'")
        rows = self.js(self.ROWS)
        self.assertEqual(rows[1], ["collect", "completed", "Completed", "10 / 10", ["fading", ""]])
        self.assertEqual(rows[2], ["collect_merge", "ongoing", "Ongoing", "", ["ongoing", "0%"]])

        # A stage with nothing to do is complete and counts nothing; a burst
        # of messages ends on the last one.
        send(progress("aggregate_service_cluster", 0, 0), *[progress("aggregate_partition_service_cluster", n, 400)
                                                            for n in range(0, 401, 4)])
        self.wait("return $('#aggregate_partition_service_cluster')?.dataset.state === 'completed'")
        rows = self.js(self.ROWS)
        self.assertEqual(rows[3], ["aggregate_service_cluster", "completed", "Completed", "", ["completed", ""]])
        self.assertEqual(rows[4], ["aggregate_partition_service_cluster", "completed", "Completed", "400 / 400",
                                   ["completed", ""]])
        self.assertEqual([row[1] for row in rows[5:]], ["pending", "pending"])

    def painted_fill(self, png, stages):
        """How much of each stage's bar is painted in its state's colour (the
        colour of its badge) along the bar's middle, from 0 to 1."""
        width, height, pixels = png
        window = self.page.window()
        left, top = width - window["pageWidth"], height - window["pageHeight"]
        boxes = self.js(f"""
            const box = (e) => {{ const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }};
            return {json.dumps(stages)}.map((stage) =>
              [box($(`#${{stage}} >> [aria-label="Progress"]`)), box($(`#${{stage}} >> .badge`))]);
        """)
        shares = []
        for (x, y, w, h), (bx, by, _, bh) in boxes:
            badge = pixels[top + round(by + bh / 2)][left + round(bx) + 2]
            row = pixels[top + round(y + h / 2)][left + round(x):left + round(x + w)]
            shares.append(sum(d.near(pixel, badge, tolerance=16) for pixel in row) / len(row))
        return shares

    def test_each_bar_stands_at_its_count_in_the_frame_that_shows_it(self):
        self.add_email_source()
        channel = self.discover()
        # The kit's eased changes take a minute here (the cards fade in that
        # slowly too): a bar that eased towards its count would be caught on
        # its way there, however fast the frames come.
        self.js("document.documentElement.style.setProperty('--ui-transition', '60s linear'); return true")
        total = 600_000
        steps = [
            # A stage with nothing to do is complete: a full bar.
            ([progress("estimate_task_size", 0, 0), progress("collect", 0, total), progress("collect", 361_473, total)],
             "361,473 / 600,000", 361_473 / total),
            ([progress("collect", 451_585, total)], "451,585 / 600,000", 451_585 / total),
            ([progress("collect", total, total)], "600,000 / 600,000", 1),
        ]
        for index, (messages, count, share) in enumerate(steps):
            with self.subTest(count=count):
                for message in messages:
                    self.host.value("channel", window="main", channel=channel, message=message)
                self.wait_text("#collect >> .count", count)
                png = self.screenshot(f"main-progress-bars-{index + 1}.png", settle=False)
                filled = self.painted_fill(png, ["estimate_task_size", "collect", "collect_merge"])
                expected = [1, share, 0]
                self.assertTrue(all(abs(a - b) <= 0.01 for a, b in zip(filled, expected)),
                                f"bars of the first three stages filled {[f'{a:.1%}' for a in filled]},"
                                f" not {[f'{b:.1%}' for b in expected]}")

    def test_a_failed_discovery_is_told_in_a_dialog_and_the_page_starts_over(self):
        failure = {"type": "estimate_task_size", "details": {"source_id": 1, "reason": {
            "type": "data_source_password_manager", "details": {"type": "parse_file", "details": {
                "type": "apple_passwords", "details": {"type": "not_found",
                                                       "details": "No such file or directory (os error 2)"}}}}}}
        self.host.value("answers", commands={"vantory_discover": {
            "channel": {"arg": "onProgress", "messages": [progress("estimate_task_size", 0, 1)]},
            "reject": failure}})
        message = "The Apple Passwords export file was not found.\n\nEnsure the file still exists at the specified location."
        for advanced, details in [(False, ""), (True, "\n\nNo such file or directory (os error 2)")]:
            with self.subTest(advanced=advanced):
                self.preferences(advancedMode=advanced)
                self.add_email_source()
                self.assertEqual(self.args("vantory_bootstrap_data_source")[-1]["sourceId"], 1)
                clears = len(self.calls("vantory_clear_discovery_errors"))
                seen = len(self.dialogs())
                self.host.value("answerDialogs", answers=["ok"])
                # The progress view may be gone again before a look could see it.
                channel = self.start_discovery()["args"]["onProgress"]["__channel"]
                (dialog,) = self.wait_dialogs(seen + 1)[seen:]
                self.assertEqual(dialog, {"kind": "message", "window": "main",
                                          "title": "An error occurred during discovery",
                                          "message": message + details + "\n\nThe application will reload now.",
                                          "buttons": ["Ok"]})
                # Closed: an empty data-source view, which clears the stored errors again.
                self.wait("return !!$('app-view-bootstrap-explanation')")
                self.assertEqual(self.source_cards(), [])
                self.assertEqual(len(self.calls("vantory_clear_discovery_errors")), clears + 1)
                # Late messages of the failed run change nothing.
                self.host.value("channel", window="main", channel=channel, message=progress("collect", 1, 2))
                self.page.settle()
                self.assertTrue(self.js("return !$('app-view-progress') && !!$('app-view-bootstrap')"))


# --- a discovery result ----------------------------------------------------


def day(year, month, date):
    return int(datetime.datetime(year, month, date, 12, tzinfo=datetime.timezone.utc).timestamp() * 1000)


def value(v, confidence, *sources):
    return {"confidence": confidence, "sources": list(sources), "value": v}


def from_export(identity, service):
    return {"type": "password_manager", "meta": {"export": {"type": "keepass_xc", "details": "/home/me/exports/passwords.csv"},
                                                 "service": service, "identity": identity}}


def from_mail(subject, used_llm=False):
    return {"type": "email_inbox", "meta": {"host": "imap.example.org", "username": "me@example.org",
                                            "mailbox": "INBOX", "subject": subject, "used_llm": used_llm}}


def from_history(url):
    return {"type": "browser_history", "meta": {"profile_name": "Work", "browser": {"type": "chrome"}, "url": url}}


def service(name, website=None, description=None, deletion=None, color="rgb(30, 110, 200)"):
    return {"name": name, "color": color, "website": website, "description": description, "account_deletion": deletion}


def usage(unused=None, rarely=None):
    return {"unused": unused and value(dict(zip(("years", "months", "days"), unused[:3])), unused[3]),
            "rarely_used": rarely and value({"different_days": rarely[0]}, rarely[1]),
            "highest_confidence": max(unused[3] if unused else 0, rarely[1] if rarely else 0)}


def account(name, identifier, emails=(), usernames=(), last_used=None, status=None, **service_texts):
    values = [identifier, *emails, *usernames] + ([last_used] if last_used else [])
    domain = (name if isinstance(name, str) else name["default"]).lower() + ".example"
    return {"identifier": identifier, "emails": list(emails), "usernames": list(usernames),
            "service": {"sources": [from_history(f"https://{domain}/")],
                        "value": service(name, **service_texts)},
            "last_used": last_used, "usage_status": status,
            "highest_confidence": max([v["confidence"] for v in values] + [status["highest_confidence"] if status else 0])}


LANTERN = {"default": "Lantern", "localized": {"de": "Laterne"}}
DISCOVERY = {
    "accounts": [
        # 0: unused for a year; an e-mail below the minimum confidence of 100
        account(LANTERN, value("nora@example.org", 255, from_export("nora@example.org", "lantern.example")),
                emails=[value("nora@example.org", 255, from_export("nora@example.org", "lantern.example")),
                        value("nora.old@example.org", 60, from_mail("Welcome back"))],
                usernames=[value("nora", 200, from_mail("Your Lantern name", used_llm=True))],
                last_used=value(day(2022, 3, 1), 220, from_history("https://lantern.example/home")),
                status=usage(unused=(1, 0, 0, 220)), website="https://lantern.example/",
                description="Lights for everyone.",
                deletion="Open [the settings](https://lantern.example/settings) and choose **Delete account**.\n\n"
                         "![Lantern](https://lantern.example/logo.png)"),
        # 1: unused the longest
        account("Quill", value("quill-user", 180), emails=[value("quill@example.net", 80)],
                last_used=value(day(2019, 5, 1), 200), status=usage(unused=(0, 2, 0, 200))),
        # 2: unused, last used after the other two
        account("Harbor", value("harbor@example.org", 150), last_used=value(day(2023, 1, 1), 150),
                status=usage(unused=(0, 0, 0, 150))),
        # 3: used on a single day
        account("Meadow", value("meadow@example.org", 200), last_used=value(day(2024, 2, 1), 200),
                status=usage(rarely=(1, 200))),
        # 4: unused below the minimum confidence, rarely used above it: uncertain
        account("Orbit", value("orbit-fan", 150), last_used=value(day(2021, 6, 1), 150),
                status=usage(unused=(2, 1, 3, 50), rarely=(2, 150))),
        # 5, 6: no usage known, ordered by identifier
        account("Pebble", value("bob", 200)),
        account("Aster", value("alice", 200)),
        # 7: a usage that shows nothing
        account("Zephyr", value("zed", 200), status=usage()),
        # 8: below the minimum confidence altogether
        account("Comet", value("carol", 60)),
    ],
    "unmatched_slices": [
        {"service": service("Nimbus", color="hsl(200, 60%, 50%)"), "sources": [from_history("https://nimbus.example/")]},
        {"service": service("Ripple"), "sources": [from_history("https://ripple.example/a")]},
    ],
}
SHOWN = ["account-1", "account-0", "account-2", "account-4", "account-3", "account-6", "account-5", "account-7"]
ALL = ["account-1", "account-0", "account-2", "account-4", "account-3", "slice-0", "slice-1", "account-6",
       "account-5", "account-8", "account-7"]

CARDS = """
    return $$('app-view-discovery-element-card').map((card) => {
      const inner = card.shadowRoot.querySelector('[data-element]');
      const badge = $('[data-status]', card);
      return [inner.dataset.element, text($('.name', card)), badge?.dataset.status ?? null, text(badge),
              text($('.identifier', card)), inner.selected];
    });
"""


class ResultsViewTest(MainPage):
    def setUp(self):
        super().setUp()
        self.host.value("answers", commands={"vantory_discover": {"resolve": DISCOVERY}})
        self.add_email_source()

    def show_results(self):
        self.start_discovery()
        # Shown two seconds after the answer; a busy machine takes longer to draw them.
        self.wait("return $$('app-view-discovery-element-card').length > 0")

    def cards(self):
        return [tuple(card) for card in self.js(CARDS)]

    def search(self, term):
        self.type("#search", term)

    def test_results_show_two_seconds_after_the_answer(self):
        # The instant the answer arrives, and the first frame that has the
        # results: a frame is never early, so a busy machine only adds to it.
        self.js("""
            window.seen = {};
            const discover = new Set();
            document.addEventListener('vantory-shell-call', (e) => {
              const [id, message] = JSON.parse(e.detail);
              if (JSON.parse(message).command === 'vantory_discover') discover.add(id);
            }, true);
            document.addEventListener('vantory-shell-reply', (e) => {
              if (discover.has(JSON.parse(e.detail)[0])) window.seen.answer = performance.now();
            }, true);
            const look = () => {
              if ($('app-view-discovery')) window.seen.results = performance.now();
              else requestAnimationFrame(look);
            };
            look();
            return true;
        """)
        self.show_results()
        seen = self.js("return window.seen")
        self.assertIn("answer", seen)
        self.assertGreaterEqual(seen["results"] - seen["answer"], 1990)
        self.assertEqual(len(self.calls("vantory_discover")), 1)

    def test_accounts_worth_attention_come_first_and_uncertain_ones_show_on_request(self):
        self.show_results()
        self.assertEqual(self.cards(), [
            ("account-1", "Quill", "unused", "2m", "quill-user", False),
            ("account-0", "Lantern", "unused", "1y", "nora@example.org", False),
            ("account-2", "Harbor", "unused", "0d", "harbor@example.org", False),
            ("account-4", "Orbit", "rarely_used", "2 times", "orbit-fan", False),
            ("account-3", "Meadow", "rarely_used", "1 time", "meadow@example.org", False),
            ("account-6", "Aster", "unknown", "Missing", "alice", False),
            ("account-5", "Pebble", "unknown", "Missing", "bob", False),
            ("account-7", "Zephyr", None, None, "zed", False)])
        self.assertEqual(self.js("return $('#search').placeholder"), "Search 8 accounts...")
        self.assertEqual(self.text("#toggle-hidden"), "Show 4 uncertain values")

        # A badge explains itself on hover.
        self.hover("[data-element='account-3'] >> [data-status]")
        self.wait("return $$('ui-popover-content[open]').map(text).includes('You have used this account only on a "
                  "single day. You might want to consider if you still need it.')")
        self.pointer_away()
        self.screenshot("main-results-en.png")

        # Shown, the services without an account take the place their usage
        # gave them; nothing moves otherwise.
        self.click("#toggle-hidden")
        self.wait("return $$('app-view-discovery-element-card').length === 11")
        cards = self.cards()
        self.assertEqual([card[0] for card in cards], ALL)
        self.assertEqual(cards[5], ("slice-0", "Nimbus", "unknown", "Missing", None, False))
        self.assertEqual(cards[9], ("account-8", "Comet", "unknown", "Missing", "carol", False))
        self.assertEqual(cards[3][2:4], ("unused", "2y 1m 3d"))
        self.assertEqual(self.js("return $('#search').placeholder"), "Search 11 accounts...")
        self.assertEqual(self.text("#toggle-hidden"), "Hide 4 uncertain values")

        # Hidden again, a selected element that is hidden is no longer selected.
        self.click("[data-element='account-8']")
        self.wait_text("app-view-discovery-sidebar >> #service-name", "Comet")
        self.click("#toggle-hidden")
        self.wait("return $$('app-view-discovery-element-card').length === 8")
        self.assertEqual(self.text("app-view-discovery-sidebar >> ui-empty-state"),
                         "Select an account to see details here.")

        # A lower minimum confidence chosen in the preferences shows everything
        # at once, in the order of the result's arrival.
        self.preferences(minimumConfidence=0)
        self.wait("return $$('app-view-discovery-element-card').length === 11")
        self.assertEqual([card[0] for card in self.cards()], ALL)
        self.assertIsNone(self.text("#toggle-hidden"))

    def test_a_search_after_showing_the_uncertain_values_shows_exactly_its_cards(self):
        # The main window at its own size: one card a row, the list longer than the window.
        self.host.value("resize", window="main", width=870, height=600)
        try:
            self.host.wait_until(lambda: self.host.window("main")["pageWidth"] == 870)
            self.show_results()
            self.click("#toggle-hidden")  # at the foot of the list: the page scrolls down to it
            self.wait("return $$('app-view-discovery-element-card').length === 11")
            cases = [("lantern", ["account-0"]),
                     ("example", ["account-0", "account-2", "account-3"]),
                     ("", ALL),
                     ("quill", ["account-1"])]
            for term, expected in cases:
                with self.subTest(term=term):
                    self.search(term)
                    self.wait(f"return $('#search').placeholder === 'Search {len(expected)} accounts...'")
                    self.eventually(lambda: [card[0] for card in self.cards()], expected)
                    if term == "lantern":
                        self.screenshot("main-results-search-en.png")
        finally:
            self.host.value("resize", window="main", width=1100, height=700)
            self.host.wait_until(lambda: self.host.window("main")["pageWidth"] == 1100)

    def test_search_applies_the_last_term_half_a_second_after_typing(self):
        self.show_results()
        # Typed and cleared within half a second: only the empty term applies.
        self.js("""
            window.counts = [];
            window.counting = true;
            const count = () => {
              window.counts.push($$('app-view-discovery-element-card').length);
              if (window.counting) requestAnimationFrame(count);
            };
            count();
            for (const term of ['git', '']) {
              const input = $('#search').shadowRoot.querySelector('input');
              input.value = term;
              input.dispatchEvent(new Event('input', {bubbles: true, composed: true}));
            }
            return true;
        """)
        self.page.settle()  # the pause is over and the term applied
        self.assertEqual(set(self.js("window.counting = false; await frames(2);"
                                     " window.counts.push($$('app-view-discovery-element-card').length);"
                                     " return window.counts")), {8})

        cases = [("LANTERN", ["account-0"], None),  # service name, any case
                 ("nora", ["account-0"], None),  # identifier
                 ("  example.org ", ["account-0", "account-2", "account-3"], None),
                 ("carol", [], None),  # an identifier the threshold hides is not searched
                 ("comet", [], "Show 1 uncertain value")]  # a hidden service is, and is counted
        for term, expected, toggle in cases:
            with self.subTest(term=term):
                self.search(term)
                self.eventually(lambda: (self.js("return $('#search').placeholder"),
                                         [card[0] for card in self.cards()], self.text("#toggle-hidden")),
                                (f"Search {len(expected)} accounts...", expected, toggle))
                if not expected:
                    self.assertEqual(self.text("app-view-discovery-grid >> ui-empty-state"), "No accounts found.")

        self.click("#filters")
        self.host.wait_until(lambda: self.calls("app_filter_rules_open_window"))

    def test_details_show_the_values_the_threshold_lets_through_and_open_links_through_the_shell(self):
        self.show_results()
        self.click("[data-element='account-0']")
        self.wait_text("app-view-discovery-sidebar >> #service-name", "Lantern")
        self.assertEqual(self.cards()[1][5], True)
        details = """
            const sidebar = $('app-view-discovery-sidebar');
            const values = (id) => $$(`#${id} >> .value`, sidebar).map((v) => text(v.querySelector('.text')));
            return {emails: values('emails'), usernames: values('usernames'), lastUsed: values('last-used'),
                    sparkles: $$('#usernames >> ui-icon[name=sparkles]', sidebar).length,
                    badge: text($('[data-status]', sidebar)), toggle: text($('#toggle-hidden', sidebar)),
                    description: text($('.description', sidebar))};
        """
        shown = self.js(details)
        self.assertEqual(shown["emails"], ["nora@example.org"])
        self.assertEqual(shown["usernames"], ["nora"])
        self.assertEqual(len(shown["lastUsed"]), 1)
        self.assertIn("2022", shown["lastUsed"][0])
        self.assertEqual((shown["sparkles"], shown["badge"], shown["toggle"], shown["description"]),
                         (1, "1y", "Show 1 uncertain value", "Lights for everyone."))
        self.assertIn("KeePassXC Export at passwords.csv", self.text("#emails >> app-view-discovery-source-tree"))
        self.assertIn("Password for nora@example.org at lantern.example",
                      self.text("#emails >> app-view-discovery-source-tree"))
        # The instructions as Markdown, without the image.
        self.assertEqual(self.text("#deletion"), "How to delete my account? If you are a citizen of the European "
                         "Union, you have the right to request the deletion of your account on this service. "
                         "Open the settings and choose Delete account.")
        self.assertEqual(self.js("return $$('#deletion >> img').length"), 0)
        self.screenshot("main-results-details-en.png")

        # The service's origins show on hover; a value in them copies itself on a click.
        self.hover("app-view-discovery-sidebar >> #service-name")
        self.wait("return $$('ui-popover-content[open]').some((p) => text(p).includes('Browser History'))")
        self.pointer_away()
        self.click("#emails >> app-view-discovery-source-tree >> summary")
        self.click("#emails >> app-view-discovery-source-tree >> details details summary")
        self.click("#emails >> app-clipboard-content[content='/home/me/exports/passwords.csv']")
        self.wait("return text($('#emails >> .copied-indicator')) === 'Copied!'")

        # The web site and the instructions' links open through the shell.
        self.click("app-view-discovery-sidebar >> #website")
        self.click("#deletion >> a")
        self.host.wait_until(lambda: len(self.calls("app_open_url")) == 2)
        self.assertEqual(self.args("app_open_url"), [{"url": "https://lantern.example/"},
                                                     {"url": "https://lantern.example/settings"}])
        self.assertEqual(self.js("return location.href"), "app://localhost/screen/main.html")

        # The sidebar's own toggle shows its hidden values, also for the next
        # element selected, but not after the selection was cleared.
        self.click("app-view-discovery-sidebar >> #toggle-hidden")
        self.wait("return $$('app-view-discovery-sidebar >> #emails >> .value').length === 2")
        self.assertEqual(self.js(details)["toggle"], "Hide 1 uncertain value")
        self.assertEqual(self.text("#toggle-hidden"), "Show 4 uncertain values")  # the grid's own stays
        self.click("[data-element='account-1']")
        self.wait_text("app-view-discovery-sidebar >> #service-name", "Quill")
        self.assertEqual(self.js(details)["emails"], ["quill@example.net"])
        self.click("[data-element='account-1']")
        self.wait_text("app-view-discovery-sidebar >> ui-empty-state", "Select an account to see details here.")
        self.click("[data-element='account-1']")
        self.wait_text("app-view-discovery-sidebar >> #service-name", "Quill")
        self.assertEqual(self.js(details)["emails"], [])
        self.assertEqual(self.js(details)["toggle"], "Show 1 uncertain value")

    def test_results_in_german(self):
        self.show_results()
        self.preferences(locale="de")
        self.wait("return document.documentElement.lang === 'de' && text($('#filters')) === 'Filter ...'")
        self.assertEqual([card[1:4] for card in self.cards()], [
            ("Quill", "unused", "2M"), ("Laterne", "unused", "1J"), ("Harbor", "unused", "0T"),
            ("Orbit", "rarely_used", "2 Mal"), ("Meadow", "rarely_used", "1 Mal"), ("Aster", "unknown", "Fehlt"),
            ("Pebble", "unknown", "Fehlt"), ("Zephyr", None, None)])
        self.assertEqual(self.js("return $('#search').placeholder"), "8 Accounts durchsuchen...")
        self.assertEqual(self.text("#toggle-hidden"), "4 unsichere Werte anzeigen")
        self.search("laterne")
        self.wait("return $$('app-view-discovery-element-card').length === 1")
        self.click("[data-element='account-0']")
        self.wait_text("app-view-discovery-sidebar >> #service-name", "Laterne")
        self.assertTrue(self.text("#deletion").startswith("Wie lösche ich meinen Account?"))
        self.screenshot("main-results-details-de.png")
        self.preferences(locale="en")
        self.wait_text("app-view-discovery-sidebar >> #service-name", "Lantern")


class KeyboardFocusTest(MainPage):
    """Every control the keyboard reaches shows that it has the focus: with
    the focus, the pixels of the control and of a margin around it change
    clearly (`focus_not_shown` of the driver)."""

    def assert_focus_shown(self, *expected):
        hidden, stops = self.page.focus_not_shown()
        for control in expected:
            self.assertTrue(any(stop.endswith(control) for stop in stops), f"the keyboard never reaches {control}")
        self.assertEqual(hidden, [])

    def test_the_data_source_view_and_a_form_in_light_and_dark(self):
        self.open_form("email_inbox")
        self.wait("return !!$('ui-input#host')")
        controls = ["ui-dropdown#configure-data-source > button", "#step-1", "#step-2", "#step-3",
                    "ui-input#host > input#ui-input-0", "ui-checkbox#include-trash > input"]
        self.assert_focus_shown(*controls)
        self.host.value("colorScheme", dark=True)
        try:
            self.wait("return matchMedia('(prefers-color-scheme: dark)').matches")
            self.assert_focus_shown(*controls)
        finally:
            self.host.value("colorScheme", dark=False)
            self.wait("return !matchMedia('(prefers-color-scheme: dark)').matches")
        # The menu's items, while it is open.
        self.click("#configure-data-source", "button")
        self.wait("return $('#configure-data-source').open")
        self.assert_focus_shown("#configure-email_inbox > button", "#configure-password_manager > button")

    def test_the_results_with_a_selected_card_and_its_details(self):
        self.host.value("answers", commands={"vantory_discover": {"resolve": DISCOVERY}})
        self.add_email_source()
        self.start_discovery()
        self.wait("return $$('app-view-discovery-element-card').length > 0")
        self.click("[data-element='account-0']")
        self.wait_text("app-view-discovery-sidebar >> #service-name", "Lantern")
        self.assert_focus_shown("ui-input-search#search > input", "ui-button#filters > button",
                                "app-selectable-card > ui-card", "ui-button-meta#website > button")


if __name__ == "__main__":
    unittest.main(verbosity=2)
