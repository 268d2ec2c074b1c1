"""The GTK shell in a real WebKit under a virtual display, through the page
test host: the bridge, channels and events, origins, navigation, windows,
dialogs, menus and screenshots."""
import base64
import gzip
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import page_driver as d  # noqa: E402

FIXTURES = os.path.join(HERE, "fixtures")
ARTEFACTS = d.ARTEFACTS
display = d.DisplayModule()
setUpModule = display.start
tearDownModule = display.stop

REFUSED = "tried to leave the application's pages; refused"


def bridge_host(**env):
    """The host with the bridge fixture, its page ready; the log on at
    `info`, where refusals are written."""
    host = d.PageHost(display.name, os.path.join(FIXTURES, "bridge.json"), env={"VANTORY_LOG": "info", **env})
    host.wait_for("return await window.pageReady()")
    return host


class BridgeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = bridge_host()

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()

    def calls(self, command):
        return [c for c in self.host.value("calls") if c["command"] == command]

    def test_commands_are_answered_or_refused(self):
        cases = [
            ("return await vantoryShell.invoke('record', {a: 1})", "recorded"),
            ("return await vantoryShell.invoke('fail_tagged').catch(e => ({rejected: e}))",
             {"rejected": {"type": "io", "details": {"path": "/tmp/x"}}}),
            ("return await vantoryShell.invoke('ungranted').catch(e => ({rejected: e}))",
             {"rejected": "Command ungranted not allowed by ACL"}),
            ("return await vantoryShell.invoke('nobody_knows').catch(e => ({rejected: e}))",
             {"rejected": "Command nobody_knows not allowed by ACL"}),
            ("return await vantoryShell.invoke('not_in_table').catch(e => ({rejected: e}))",
             {"rejected": "Command not_in_table not found"}),
            ("return await vantoryShell.invoke('plugin:event|listen', {}).catch(e => ({rejected: e}))",
             {"rejected": "invalid args `event` for command `plugin:event|listen`: "
                          "command plugin:event|listen missing required key event"}),
        ]
        for script, expected in cases:
            with self.subTest(script=script):
                self.assertEqual(self.host.eval(script), expected)
        self.assertEqual(self.calls("record")[-1], {"window": "main", "command": "record", "args": {"a": 1}})
        self.assertEqual(self.calls("ungranted"), [])

    def test_answers_chosen_by_arguments_built_from_them_and_replaced_while_running(self):
        script = """
            const call = (args) => vantoryShell.invoke('lookup', args).catch((e) => ({rejected: e}));
            const start = performance.now();
            const echoed = await call({kind: 'echo', id: 7});
            return [await call({kind: 'fixed', where: {deep: true, more: 1}}), echoed, performance.now() - start >= 300,
                    await call({kind: 'fixed', where: {deep: false}}), await call({})];
        """
        self.assertEqual(self.host.eval(script), [
            "fixed", {"echoed": 7, "missing": None}, True,
            {"rejected": "Command lookup not found"}, {"rejected": "Command lookup not found"}])

        self.host.value("answers", commands={"lookup": [{"resolve": 1}, {"reject": "second"}]})
        self.assertEqual(self.host.eval("""
            const call = () => vantoryShell.invoke('lookup', {kind: 'fixed'}).catch((e) => ({rejected: e}));
            return [await call(), await call(), await call()];
        """), [1, {"rejected": "second"}, {"rejected": "second"}])
        self.assertEqual(self.host.request("answers", commands={"nobody_knows": {}}),
                         {"ok": False, "error": "nobody_knows is not a command of the fixture"})

    def test_calling_window_comes_from_the_web_view_not_the_message(self):
        self.host.eval("return await vantoryShell.invoke('record', {window: 'second', label: 'second'})")
        self.assertEqual(self.calls("record")[-1]["window"], "main")

    def test_unreadable_messages_are_refused(self):
        # Forged straight onto the relay, past the page script's own encoding.
        script = """
            const replies = [];
            const listener = (e) => replies.push(JSON.parse(e.detail));
            document.addEventListener('vantory-shell-reply', listener);
            for (const [id, text] of [[9001, 'not json'], [9002, '[]'], [9003, '{"args": {}}'],
                                      [9004, '{"command": "record", "args": 5}']]) {
              document.dispatchEvent(new CustomEvent('vantory-shell-call', {detail: JSON.stringify([id, text])}));
            }
            await new Promise(r => setTimeout(r, 500));
            document.removeEventListener('vantory-shell-reply', listener);
            return replies;
        """
        replies = dict((id, reply) for id, reply in self.host.eval(script))
        self.assertEqual(sorted(replies), [9001, 9002, 9003, 9004])
        for reply in replies.values():
            self.assertFalse(reply["ok"])
        self.assertTrue(replies[9001]["value"].startswith("Unreadable message"))
        self.assertEqual(replies[9004]["value"], "invalid args for command `record`: expected an object")

    def test_large_answers_arrive_whole(self):
        # Large enough to cross compressed, with every kind of character a text may hold.
        texts = [f"account {i} ü€😀 \"quoted\" \\ back\n\u2028 </script> \x01" for i in range(20000)]
        self.assertGreater(len(json.dumps(texts)), 1 << 20)
        self.host.value("answers", commands={"large": [{"resolve": {"accounts": texts}},
                                                       {"reject": {"type": "io", "details": texts}}]})
        script = """
            const call = () => vantoryShell.invoke('large', {}).catch((e) => ({rejected: e}));
            return [await call(), await call()];
        """
        self.assertEqual(self.host.eval(script), [{"accounts": texts}, {"rejected": {"type": "io", "details": texts}}])

    def test_channel_messages_arrive_in_order_before_the_answer(self):
        script = """
            const got = [];
            const channel = vantoryShell.channel((m) => got.push(m));
            const answer = await vantoryShell.invoke('echo', {onProgress: channel});
            return {answer, before: got.slice()};
        """
        result = self.host.eval(script)
        self.assertEqual(result, {"answer": {"answer": 42}, "before": [1, 2, 3, {"done": True}]})
        self.assertEqual(self.calls("echo")[-1]["args"], {"onProgress": {"__channel": 1}})

    def test_events_arrive_in_order_and_stop_after_unlisten(self):
        self.host.eval("window.received.events.length = 0; return true")
        self.host.eval("return await vantoryShell.invoke('emit_burst')")
        for i in range(6, 41):  # from the control thread, as fast as it can
            self.host.value("emit", event="test://event", payload=i)
        events = self.host.wait_for(
            "return window.received.events.length >= 40 && window.received.events.slice()")
        self.assertEqual(events, list(range(1, 41)))

        script = """
            const got = [];
            const stop = await vantoryShell.listen('test://other', (p) => got.push(p));
            window.otherGot = got;
            window.stopOther = stop;
            return true;
        """
        self.host.eval(script)
        self.host.value("emit", event="test://other", payload="first")
        self.host.wait_for("return window.otherGot.length === 1")
        self.host.eval("await window.stopOther(); return true")
        self.host.value("emit", event="test://other", payload="second")
        self.host.value("emit", event="test://event", payload="marker")
        self.host.wait_for("return window.received.events.includes('marker')")
        self.assertEqual(self.host.eval("return window.otherGot"), ["first"])

    def test_a_frame_of_another_origin_reaches_nothing(self):
        report = self.host.wait_for("return window.received.frame")
        self.assertEqual((report["handler"], report["parentShell"], report["parentEvent"], report["ownShell"]),
                         (False, False, False, False), report)
        self.assertEqual([c for c in self.calls("record") if "from" in c["args"]], [])
        # The page's own script world has no handler either: only the shell's relay does.
        self.assertEqual(self.host.eval("return typeof (window.webkit && window.webkit.messageHandlers"
                                        " && window.webkit.messageHandlers.vantory)"), "undefined")

    def test_navigation_away_and_new_windows_are_refused(self):
        # The engine starts a navigation on a timer of its own and asks the
        # shell before it loads anything: a command answered after two turns
        # of the page's timers comes after whatever was decided.
        after = """
            for (let i = 0; i < 2; i++) await new Promise((r) => setTimeout(r, 0));
            await vantoryShell.invoke('record', {after: 'navigation'});
            return true;
        """
        for target in ["http://127.0.0.1:9/", "file:///etc/hostname", "app://other/bridge.html",
                       "data:text/html,<p>x</p>"]:
            with self.subTest(target=target):
                self.assertTrue(self.host.eval(f"window.stayed = true; location.href = {json.dumps(target)};" + after))
                self.assertEqual(self.host.eval("return window.stayed && location.href"), "app://localhost/bridge.html")
                self.assertEqual(self.host.eval("return document.getElementById('state').textContent"), "ready")
        self.assertTrue(self.host.eval("window.opened = window.open('app://localhost/veto.html');" + after))
        self.assertIsNone(self.host.eval("return window.opened"))
        self.assertEqual([w["label"] for w in self.host.value("windows")], ["main"])

    def test_screenshot_of_the_main_window_shows_the_page(self):
        path, _ = d.Page(self.host).screenshot("main-window")
        width, height, rows = d.read_png(path)
        window = self.host.window("main")
        self.assertEqual(width, window["pageWidth"])
        self.assertGreater(height, window["pageHeight"])  # the menu bar is above the page
        colours = {rows[y][x] for y in range(0, height, 4) for x in range(0, width, 4)}
        self.assertGreater(len(colours), 20, "the window looks blank")

        def near(pixel, target):
            return all(abs(a - b) <= 8 for a, b in zip(pixel, target))
        page_colours = [(0xf4, 0xf1, 0xea), (0xc0, 0x39, 0x2b), (0x27, 0xae, 0x60), (0x2c, 0x3e, 0x8f)]
        for target in page_colours:
            with self.subTest(colour=target):
                self.assertTrue(any(near(p, target) for p in colours), f"{target} is not on screen")

    def test_dialogs_answer_the_page_and_the_commands(self):
        script = """
            const confirmOk = await vantoryShell.invoke('plugin:dialog|confirm',
                {message: 'Delete the source?', title: 'Delete', okLabel: 'Ok', cancelLabel: 'Cancel'});
            const confirmCancel = await vantoryShell.invoke('plugin:dialog|confirm', {message: 'Really?'});
            const asked = await vantoryShell.invoke('ask_user');
            const message = await vantoryShell.invoke('plugin:dialog|message', {message: 'Done.', kind: 'info'});
            return [confirmOk, confirmCancel, asked, message];
        """
        self.assertEqual(self.host.eval(script), [True, False, "ok", None])
        dialogs = self.host.value("dialogs")
        self.assertEqual(
            [(d["kind"], d["window"], d["title"], d["message"], d["buttons"]) for d in dialogs[-4:]],
            [("confirm", "main", "Delete", "Delete the source?", ["Cancel", "Ok"]),
             ("confirm", "main", "Vantory Page Host", "Really?", ["Cancel", "Ok"]),
             ("confirm", "main", "Open", "Open it?", ["Abbrechen", "Ja"]),
             ("message", "main", "Vantory Page Host", "Done.", ["Ok"])])

        # Closed without choosing a button: neither OK nor Cancel.
        self.host.value("answerDialogs", answers=["close"])
        self.assertIsNone(self.host.eval(
            "return await vantoryShell.invoke('plugin:dialog|confirm', {message: 'Enable it?'})"))

    def test_menu_items_and_menu_replacement(self):
        menu = self.host.window("main")["menu"]
        self.assertEqual([m["text"] for m in menu], ["Edit", "Window", "Help"])
        self.assertEqual(menu[0]["items"], ["Undo", None, "Copy", "Select All", None, "Preferences ..."])

        self.host.value("activateMenu", window="main", path=["Help", "Visit Website"])
        self.host.value("activateMenu", window="main", path=["Edit", "Preferences ..."])
        self.assertEqual(self.host.wait_until(lambda: self.host.value("menuEvents")[-2:]),
                         ["website", "preferences"])

        # A standard item acts on the window's web view.
        self.host.eval("window.getSelection().removeAllRanges(); return true")
        self.host.value("activateMenu", window="main", path=["Edit", "Select All"])
        self.assertIn("Bridge test page", self.host.wait_for("return window.getSelection().toString()"))

        german = {"submenus": [
            {"text": "Bearbeiten", "items": [{"standard": "copy", "text": "Kopieren"},
                                             {"id": "preferences", "text": "Einstellungen ...",
                                              "accelerator": "<Super>comma"}]},
            {"text": "Hilfe", "items": [{"id": "website", "text": "Webseite besuchen"}]}],
            "about": {"name": "Vantory", "version": "1.0.1"}}
        self.host.value("menu", menu=german)
        menu = self.host.window("main")["menu"]
        self.assertEqual([(m["text"], m["items"]) for m in menu],
                         [("Bearbeiten", ["Kopieren", "Einstellungen ..."]), ("Hilfe", ["Webseite besuchen"])])
        try:
            self.host.value("activateMenu", window="main", path=["Hilfe", "Webseite besuchen"])
            self.assertEqual(self.host.wait_until(lambda: self.host.value("menuEvents")[-1:]), ["website"])
        finally:
            with open(os.path.join(FIXTURES, "bridge.json")) as f:
                self.host.value("menu", menu=json.load(f)["menu"])

    def test_window_operations_from_a_command_thread(self):
        self.assertIsNone(self.host.eval("return await vantoryShell.invoke('paint')"))
        self.host.eval("return await vantoryShell.invoke('attention')")
        main = self.host.wait_until(lambda: self.host.window("main"))
        self.assertIsInstance(main["urgent"], bool)
        answer = self.host.request("background", window="nowhere", color=[1, 2, 3, 255])
        self.assertEqual(answer, {"ok": False, "error": 'Window "nowhere" is not open'})

    def drag(self, window, paths, point, via=None):
        d.Page(self.host, window).drag_files(paths, point, via)

    def test_files_dropped_on_the_window_reach_the_page_as_events(self):
        self.host.eval("window.received.events.length = 0; return true")
        paths = ["/tmp/Passwords export.csv", "/tmp/ä.csv"]
        self.drag("main", paths, (200, 150))
        events = self.host.wait_for("return window.received.events.some(e => e.type === 'drop')"
                                    " && window.received.events")
        kinds = [e["type"] for e in events]
        self.assertEqual((kinds[0], kinds[-1]), ("enter", "drop"))
        self.assertTrue(set(kinds[1:-1]) <= {"over"} and len(kinds) > 3, kinds)
        self.assertEqual(events[0]["paths"], paths)
        self.assertEqual(events[-1], {"type": "drop", "paths": paths, "position": {"x": 200, "y": 150}})
        self.assertEqual(self.host.eval("return location.href"), "app://localhost/bridge.html")

        # Out again without dropping: the page hears it leave.
        self.host.eval("window.received.events.length = 0; return true")
        self.drag("main", paths, (1000, 300), via=(300, 300))  # ends right of the 870 px page
        events = self.host.wait_for("return window.received.events.some(e => e.type === 'leave')"
                                    " && window.received.events")
        kinds = [e["type"] for e in events]
        self.assertEqual((kinds[0], kinds[-1], "drop" in kinds), ("enter", "leave", False), kinds)


def gzip_base64(data):
    """A reply as the shell sends a compressed one: gzip, as Base64."""
    return base64.b64encode(gzip.compress(data)).decode()


UNREADABLE = {"rejected": "Unreadable reply from the shell"}


class RelayTest(unittest.TestCase):
    """Replies on their way through the relay, with faults in its own script
    world (fixtures/relay_faults.js). A host of its own for each test: a
    fault may leave the page's bridge broken."""

    def setUp(self):
        self.host = d.PageHost(display.name, os.path.join(FIXTURES, "bridge.json"), name="relay",
                               args=["--relay-script", os.path.join(FIXTURES, "relay_faults.js")])
        self.host.wait_for("return await window.pageReady()")

    def tearDown(self):
        self.host.stop()

    def settle(self, calls, hold=False):
        """Makes the calls ([command, args] each), each as soon as the one
        before has its reply at the relay, and answers how they settled, in
        the order they settled. With `hold`, no compressed reply is inflated
        before every reply has reached the relay."""
        self.host.eval("""
            const settled = window.relaySettled = [];
            const replied = () => new Promise((resolve) => {
              document.addEventListener('vantory-test-replied', resolve, {once: true});
            });
            if (%s) document.dispatchEvent(new Event('vantory-test-hold'));
            for (const [i, [command, args]] of %s.entries()) {
              const reply = replied();
              vantoryShell.invoke(command, args).then((value) => settled.push({call: i, value}),
                                                      (rejected) => settled.push({call: i, rejected}));
              await reply;
            }
            document.dispatchEvent(new Event('vantory-test-release'));
            return true;
        """ % (json.dumps(hold), json.dumps(calls)))
        # Bounded: a call whose answer never comes fails the test here.
        try:
            return self.host.wait_for(f"return window.relaySettled.length === {len(calls)} && window.relaySettled")
        except AssertionError:
            pass
        self.fail(f"of {len(calls)} calls only these settled: {self.host.eval('return window.relaySettled')}")

    def test_replies_reach_the_page_in_the_order_they_came(self):
        # A compressed reply still inflating when the small ones behind it
        # come: they wait for it.
        texts = [f"account {i} ü€😀 \"quoted\"" for i in range(20000)]
        self.assertGreater(len(json.dumps(texts)), 1 << 20)
        self.host.value("answers", commands={"large": {"resolve": {"accounts": texts}}})
        calls = [["large", {}], ["record", {"n": 1}], ["large", {}], ["record", {"n": 2}], ["record", {"n": 3}]]
        settled = self.settle(calls, hold=True)
        # The large answer named, so that a failure shows the order, not the megabytes.
        self.assertEqual([(s["call"], "large" if s.get("value") == {"accounts": texts} else s) for s in settled],
                         [(0, "large"), (1, {"call": 1, "value": "recorded"}), (2, "large"),
                          (3, {"call": 3, "value": "recorded"}), (4, {"call": 4, "value": "recorded"})])

    def test_a_compressed_reply_that_does_not_inflate_rejects_only_its_call(self):
        good = b'{"ok":true,"value":"inflated"}'
        cases = [
            ("whole", [gzip_base64(good)], {"value": "inflated"}),
            ("not Base64", ["@@ not Base64 @@"], UNREADABLE),
            ("not gzip", [base64.b64encode(b"plain text, not gzip at all").decode()], UNREADABLE),
            ("cut short", [base64.b64encode(gzip.compress(good)[:20]).decode()], UNREADABLE),
            ("not UTF-8", [gzip_base64(b'{"ok":true,"value":"\xff\xfe"}')], UNREADABLE),
        ]
        calls, expected = [], []
        for name, reply, settled in cases:
            calls += [["record", {"relayReply": reply, "case": name}], ["record", {"after": name}]]
            expected += [settled, {"value": "recorded"}]
        self.assertEqual(self.settle(calls), [{"call": i, **e} for i, e in enumerate(expected)])

    def test_a_reply_that_cannot_be_delivered_rejects_only_its_call(self):
        # Making or dispatching the page's event throws for one reply (as
        # joining a text over the engine's longest string does): that call
        # is rejected, and the calls after it are still answered, in order.
        cases = [
            ("join", '{"ok":true,"value":"vantory-test-fault:join"}'),
            ("dispatch", '{"ok":true,"value":"vantory-test-fault:dispatch"}'),
            ("join of a compressed reply", [gzip_base64(b'{"ok":true,"value":"vantory-test-fault:join"}')]),
        ]
        calls = [["record", {"before": "faults"}]]
        expected = [{"value": "recorded"}]
        for name, reply in cases:
            calls += [["record", {"relayReply": reply, "case": name}], ["record", {"after": name}]]
            expected += [UNREADABLE, {"value": "recorded"}]
        self.assertEqual(self.settle(calls), [{"call": i, **e} for i, e in enumerate(expected)])


class SecondWindowTest(unittest.TestCase):
    """A host of its own: the test resizes the main window."""

    def setUp(self):
        self.host = bridge_host()

    def tearDown(self):
        self.host.stop()

    def test_second_window_opens_once_and_its_page_decides_on_close(self):
        self.host.eval("return await vantoryShell.invoke('open_second')")
        second = self.host.wait_until(lambda: self.host.window("second"))
        self.assertEqual((second["title"], second["parent"], second["resizable"]), ("Second (opened)", "main", False))
        self.host.wait_until(lambda: self.host.window("second")["pageWidth"] > 1)
        second = self.host.window("second")
        self.assertEqual((second["pageWidth"], second["pageHeight"]), (600, 400))
        self.host.eval("return await vantoryShell.invoke('open_second')")  # shown again, not built again
        self.assertEqual(sorted(w["label"] for w in self.host.value("windows")), ["main", "second"])

        # The main window grows but cannot shrink below its minimum. (The fixed
        # window's limit is a hint to the window manager, which Xvfb lacks.)
        self.host.value("resize", window="main", width=1000, height=700)
        self.host.wait_until(lambda: self.host.window("main")["pageWidth"] == 1000)
        self.host.value("resize", window="main", width=400, height=200)
        self.host.wait_until(lambda: self.host.window("main")["pageWidth"] < 1000)
        main = self.host.window("main")
        self.assertEqual((main["pageWidth"], main["pageHeight"]), (870, 350))

        self.host.wait_for("return await window.pageReady()", window="second")
        # Without native file drop the web view has the drop, and never opens
        # the file: once the drop is done with, whatever it asked for has been
        # decided when a command sent two turns of the page's timers later is
        # answered.
        second = d.Page(self.host, "second")
        second.js("return true")  # the page's watchers see the drag
        second.drag_files(["/etc/hostname"], (100, 100))
        second.wait_js("return watched.inputs.some((e) => e.type === 'dragover')")
        self.assertTrue(self.host.eval("""
            for (let i = 0; i < 2; i++) await new Promise((r) => setTimeout(r, 0));
            await vantoryShell.invoke('paint');
            return true;
        """, window="second"))
        self.assertEqual(self.host.eval("return location.href", window="second"), "app://localhost/veto.html")

        self.host.value("close", window="second")
        self.host.wait_for("return window.closeRequests === 1", window="second")
        self.assertIsNotNone(self.host.window("second"))  # held back: the page listens
        self.host.eval("setTimeout(() => vantoryShell.invoke('plugin:window|destroy'), 100); return true",
                       window="second")
        self.host.wait_until(lambda: self.host.window("second") is None)
        self.assertIsNotNone(self.host.window("main"))


class FileChooserTest(unittest.TestCase):
    def test_chosen_files_reach_the_command_and_cancel_gives_none(self):
        with tempfile.TemporaryDirectory() as scratch:
            export = os.path.join(scratch, "Passwords.CSV")
            with open(export, "w") as f:
                f.write("Title,URL,Username,Password,Notes,OTPAuth\n")
            fixture = os.path.join(scratch, "chooser.json")
            with open(fixture, "w") as f:
                json.dump({"windows": [{"label": "main", "page": "bridge.html", "createAtStart": True}],
                           "commands": {"pick": {"chooseFiles": {"title": "Select export", "multiple": False}}},
                           "dialogs": [[export], None]}, f)
            host = d.PageHost(display.name, fixture)
            try:
                host.wait_for("return await window.pageReady()")
                self.assertEqual(host.eval("return await vantoryShell.invoke('pick')"), [export])
                self.assertIsNone(host.eval("return await vantoryShell.invoke('pick')"))
                shown = host.value("dialogs")
                self.assertEqual([(d["kind"], d["window"], d["title"]) for d in shown],
                                 [("file_chooser", "main", "Select export")] * 2)
            finally:
                host.stop()


    def test_a_chosen_file_stays_out_of_the_desktops_recent_files(self):
        # The desktop's list of recently used files, which every program
        # shares: a chosen export (deleted once a discovery has read it) must
        # not be listed there, and the program writes nothing there at all:
        # what other programs listed stays as it was, and a list that did not
        # exist is not made.
        other = "file:///home/someone/report.odt"
        now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
        for listed_before in [RECENT_FILES.format(uri=other, time=now), None]:
            with self.subTest(list_existed=listed_before is not None), tempfile.TemporaryDirectory() as scratch:
                data = os.path.join(scratch, "data")
                os.makedirs(data)
                recent = os.path.join(data, "recently-used.xbel")
                if listed_before is not None:
                    with open(recent, "w") as f:
                        f.write(listed_before)
                    # Older than the run, so that a rewrite shows in its time.
                    os.utime(recent, ns=(1_000_000_000, 1_000_000_000))
                export = os.path.join(scratch, "vault.csv")
                with open(export, "w") as f:
                    f.write("Title,URL,Username,Password,Notes,OTPAuth\n")
                fixture = {"windows": [{"label": "main", "page": "bridge.html", "createAtStart": True}],
                           "commands": {"pick": {"chooseFiles": {"title": "Select export", "multiple": False}}},
                           "dialogs": [[export]]}
                host = d.PageHost(display.name, fixture, env={"XDG_DATA_HOME": data})
                try:
                    host.wait_for("return await window.pageReady()")
                    self.assertEqual(host.eval("return await vantoryShell.invoke('pick')"), [export])
                finally:
                    host.stop()
                # The toolkit would write the list out as it holds it by the end
                # of the program at the latest: an entry added on the way, or the
                # write itself, would show now.
                self.assertEqual(host.process.returncode, 0, "the host ended otherwise than through its main loop")
                if listed_before is None:
                    self.assertFalse(os.path.exists(recent), "a list of recent files was made")
                    continue
                with open(recent) as f:
                    self.assertEqual(f.read(), listed_before)
                self.assertEqual(os.stat(recent).st_mtime_ns, 1_000_000_000, "the list of recent files was written")


# A list of recently used files as the desktop's toolkit writes it, with one
# entry of another program.
RECENT_FILES = """<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="{uri}" added="{time}" modified="{time}" visited="{time}">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/vnd.oasis.opendocument.text"/>
        <bookmark:applications>
          <bookmark:application name="writer" exec="&apos;writer %u&apos;" modified="{time}" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
"""


class PageProcessTest(unittest.TestCase):
    def test_a_page_whose_process_ends_starts_again_once(self):
        host = bridge_host(VANTORY_LOG="warning")
        try:
            host.eval("window.before = true; return true")
            _kill_page_processes(host.process.pid)
            # A fresh page: what the old one held is gone, the bridge works again.
            host.wait_for("return window.before === undefined && await window.pageReady()")
            self.assertEqual(host.eval("return await vantoryShell.invoke('record', {a: 2})"), "recorded")
            self.assertIn('the page of window "main" ended (it crashed); loading it again', host.output())
            # Ending again moments later is not met with endless restarts.
            _kill_page_processes(host.process.pid)
            host.wait_until(lambda: "so it stays closed" in host.output(), timeout=20)
        finally:
            host.stop()


def _kill_page_processes(parent):
    """Kills the web engine's page processes of a program, as a crash would."""
    killed = 0
    for pid, name, ppid in d.processes():
        if ppid == parent and name.startswith("WebKitWebProces"):
            os.kill(pid, 9)
            killed += 1
    if not killed:
        raise AssertionError("no page process found")


class WebDriverTest(unittest.TestCase):
    def test_webdriver_drives_the_host_window(self):
        import webdriver
        scratch = tempfile.mkdtemp(prefix="vantory-webdriver-")
        control = os.path.join(scratch, "control.sock")
        os.makedirs(ARTEFACTS, exist_ok=True)
        args = ["--automation", "--pages", os.environ["VANTORY_TEST_PAGES"],
                "--fixture", os.path.join(FIXTURES, "bridge.json"), "--control", control]
        try:
            driver = webdriver.WebDriver(display.name, os.environ["VANTORY_PAGE_HOST"], args,
                                         os.path.join(ARTEFACTS, "webdriver.log"))
        except d.Skip as skip:
            self.skipTest(str(skip))
        try:
            self.assertEqual(driver.execute_async(
                "const done = arguments[arguments.length - 1]; window.pageReady().then(done);"), True)
            driver.click(driver.find("#call"))
            state = driver.find("#state")
            d.wait_until(lambda: driver.text(state) == "clicked: recorded", what="the click's answer on the page")
            # The screen, through the host: WebDriver's own screenshot may show an earlier paint.
            path = os.path.join(ARTEFACTS, "webdriver-main.png")
            with socket.socket(socket.AF_UNIX) as s:
                s.connect(control)
                s.sendall(json.dumps({"op": "screenshot", "window": "main", "path": path}).encode() + b"\n")
                self.assertEqual(json.loads(s.makefile("rb").readline()), {"ok": True, "value": None})
            self.assertGreater(len(d.colours(d.read_png(path), step=4)), 20)
        finally:
            driver.quit()
            shutil.rmtree(scratch, ignore_errors=True)


class StartTest(unittest.TestCase):
    def run_host(self, fixture, env):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "fixture.json")
            with open(path, "w") as f:
                json.dump(fixture, f)
            return subprocess.run(
                [os.environ["VANTORY_PAGE_HOST"], "--pages", os.environ["VANTORY_TEST_PAGES"], "--fixture", path],
                env=env, capture_output=True, text=True, timeout=120)

    def test_without_a_display_says_what_to_do(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        done = self.run_host({"windows": []}, env)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no display could be opened", done.stderr)
        self.assertIn("xvfb-run -a", done.stderr)

    def test_a_failed_setup_ends_the_process_with_its_message(self):
        fixture = {"windows": [{"label": "main", "page": "bridge.html", "createAtStart": True}],
                   "failSetup": "No data directory"}
        done = self.run_host(fixture, d.environment(display.name))
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("Failed to setup app: error encountered during setup hook: No data directory", done.stderr)

    def test_closing_the_last_window_ends_the_process(self):
        host = d.PageHost(display.name, os.path.join(FIXTURES, "single.json"))
        try:
            host.wait_for("return await window.pageReady()")
            host.value("close", window="main")
            self.assertEqual(host.process.wait(timeout=d.WAIT), 0)
        finally:
            host.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
