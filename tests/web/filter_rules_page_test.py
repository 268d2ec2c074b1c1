"""The filter-rules window in a real WebKit: loading and saving back, editing
rules as blocks, the limits, dragging blocks with the pointer, a failed save,
German, and closing with incomplete rules."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import page_driver as d  # noqa: E402

SAVE = "app_filter_rules_set_filter_rules"
RULES = "app_filter_rules_get_filter_rules"
LIMITS = {"maxRules": 3, "maxDepth": 3, "maxChildren": 2}


def op(source, field, comparison, kind, value):
    return {"type": "operator", "condition": {
        "field": {"data_source": source, "field": field},
        "operator": {"type": comparison, "options": {"type": kind, "value": value}}}}


def url_contains(text):
    return op("browser_history", "url", "contains", "string", text)


def rule(action, priority, predicate):
    # As the application answers them: "predicate" first.
    return {"predicate": predicate, "action": {"type": action, "priority": priority}}


def saved(action, priority, predicate):
    return {"action": {"type": action, "priority": priority}, "predicate": predicate}


display = d.DisplayModule()
setUpModule = display.start
tearDownModule = display.stop


def rules_page():
    # Closing the window would end the host, and with it what it recorded:
    # the notices window keeps it.
    return d.FixturePage(display.name, "filter_rules", "screen/filter_rules.html", {
        "app_filter_rules_get_limits": {"resolve": LIMITS},
        RULES: {"resolve": []},
        SAVE: {"resolve": None},
    }, title="Filters", size=(900, 760), file_drop=False, keep_alive=True)


class RulesPage(unittest.TestCase):
    maxDiff = None

    def open_with(self, rules):
        """Loads the page again with these rules in the file; answers the number of saves so far."""
        p = self.page
        p.answers(RULES, {"resolve": rules})
        p.answers(SAVE, {"resolve": None})
        before = len(p.calls(SAVE))
        loads = len(p.calls(RULES))
        p.reload("return deep('app-view-filter-rules-tree').length === 1 && "
                 f"deep('app-view-filter-rules-rule').length === {len(rules)}")
        self.assertEqual(len(p.calls(RULES)), loads + 1)
        return before

    def model(self):
        return self.page.js("return one('app-view-filter-rules-tree').model.rule.withPredicates()")

    def edit_while_saves_fail(self, first, reason):
        """Opens with the one rule, lets the save after loading through, then
        sets its priority to 7 while saves fail with `reason`; answers the
        number of saves before the page's."""
        p = self.page
        before = self.open_with([first])
        p.wait_calls(SAVE, before + 1)
        p.answers(SAVE, {"reject": reason})
        p.js("enter(one('app-view-filter-rules-rule-input.priority'), '7'); return true")
        p.wait_calls(SAVE, before + 2)
        return before

    def saves_settled(self):
        """Waits until no change waits to be announced and every save has its answer."""
        self.page.wait_js("return settled() && !one('app-view-filter-rules-tree').updateDebounce.pending")


class FilterRulesPageTest(RulesPage):
    @classmethod
    def setUpClass(cls):
        cls.page = rules_page()

    @classmethod
    def tearDownClass(cls):
        cls.page.stop()

    def test_rules_load_show_as_blocks_and_are_saved_back_once_in_the_page_form(self):
        p = self.page
        first = rule("ignore", 10, url_contains("login"))
        second = rule("keep", 200, {"type": "not", "condition": {"type": "or", "condition": [
            op("email_inbox", "from", "ends_with", "string", "@example.com"),
            op("password_manager", "last_used", "less_than", "date_time", "2024-01-02T02:04:00.000Z")]}})
        # A list operand (written by other means) is shown, not edited, and kept.
        listed = rule("ignore", 3, op("email_inbox", "mailbox_name", "equals", "list",
                                      [{"type": "string", "value": "Spam"}, {"type": "string", "value": "Junk"}]))
        before = self.open_with([first, second, listed])
        self.assertEqual(p.js("return deep('app-view-filter-rules-rule').length"), 3)
        # Half a second after loading, the rules go back as they came, "action" first.
        args = p.wait_calls(SAVE, before + 1)[before]
        self.assertEqual(args["filterRules"], [saved("ignore", 10, first["predicate"]),
                                               saved("keep", 200, second["predicate"]),
                                               saved("ignore", 3, listed["predicate"])])
        self.assertEqual([list(r) for r in args["filterRules"]], [["action", "predicate"]] * 3)
        self.assertEqual(p.js("""
            const operator = one('app-view-filter-rules-rule-predicate-type-operator', deep('app-view-filter-rules-rule')[2]);
            return [text(one('.sentence', operator)), deep('app-view-filter-rules-rule-input', operator).length];
        """), ["Mailbox Name equals Spam, Junk as list", 0])
        self.saves_settled()
        self.assertEqual(len(p.calls(SAVE)), before + 1, "saved once")

        shown = p.js("""
            const [older, newer] = deep('app-view-filter-rules-rule');
            newer.scrollIntoView();
            const operator = one('app-view-filter-rules-rule-predicate-type-operator', older);
            return {
              newestOnTop: newer.getBoundingClientRect().top < older.getBoundingClientRect().top,
              sentence: text(one('.sentence', operator)),
              value: one('app-view-filter-rules-rule-input', operator).shadowRoot.querySelector('input').value,
              kinds: deep('app-view-filter-rules-rule-block', newer).map((b) => b.getAttribute('type')),
              invalid: deep('app-view-filter-rules-rule-block[invalid]').length,
              action: text(one('app-view-filter-rules-rule-select.action', newer).shadowRoot.querySelector('.label')),
            };
        """)
        self.assertTrue(shown["newestOnTop"])
        self.assertEqual(shown["sentence"], "Url contains as String")
        self.assertEqual(shown["value"], "login")
        self.assertEqual(shown["kinds"], ["rule", "not", "or", "operator", "operator"])
        self.assertEqual(shown["invalid"], 0)
        self.assertEqual(shown["action"], "Keep")
        p.screenshot("filter-rules")

    def test_a_first_save_that_would_drop_an_incomplete_rule_waits_for_an_edit(self):
        p = self.page
        complete = rule("keep", 5, url_contains("a"))
        empty_and = rule("ignore", 1, {"type": "and", "condition": []})
        before = self.open_with([complete, empty_and])
        self.assertEqual(p.js("return deep('app-view-filter-rules-rule-block[invalid]').length"), 1)
        self.saves_settled()
        self.assertEqual(len(p.calls(SAVE)), before, "loading alone must not drop the rule")

        p.js("""
            const [older] = deep('app-view-filter-rules-rule');
            enter(one('app-view-filter-rules-rule-input.priority', older), '300');
            return true;
        """)
        args = p.wait_calls(SAVE, before + 1)[before]
        self.assertEqual(args["filterRules"], [saved("keep", 255, complete["predicate"])], "clamped to 255")

    def test_a_new_rule_is_built_from_blocks_within_the_limits(self):
        p = self.page
        before = self.open_with([])
        self.assertIn("No filter rules have been created yet.", p.js("return text(one('ui-empty-state'))"))
        self.assertEqual(p.wait_calls(SAVE, before + 1)[before], {"filterRules": []})
        dialogs = len(p.dialogs())

        # A rule never changed goes without a question; one that was, asks.
        p.js("one('#create').click(); await frame(); one('app-view-filter-rules-rule-delete').shadowRoot.querySelector('button').click(); return true")
        p.wait_js("return deep('app-view-filter-rules-rule').length === 0")
        self.assertEqual(len(p.dialogs()), dialogs)
        p.answer_dialogs("cancel")
        p.js("one('#create').click(); await frame(); choose(one('app-view-filter-rules-rule-select.action'), 'keep'); await frame();"
             "one('app-view-filter-rules-rule-delete').shadowRoot.querySelector('button').click(); return true")
        p.wait_dialogs(dialogs + 1)
        self.assertEqual(p.dialogs()[-1]["title"], "Delete Rule")
        self.assertEqual(p.dialogs()[-1]["buttons"], ["Cancel", "Ok"])
        p.settle()  # the question has its answer, and the page has acted on it
        self.assertEqual(p.js("return deep('app-view-filter-rules-rule').length"), 1, "Cancel keeps the rule")

        # "and" at depth 1 offers every kind; the "and" below it (depth 2 of 3) only an operator.
        offered = p.js("""
            choose(one('app-view-filter-rules-rule-predicate-add'), 'and'); await frame();
            const outer = one('app-view-filter-rules-rule-predicate-type-composite');
            choose(own(outer, 'app-view-filter-rules-rule-predicate-add')[0], 'and'); await frame();
            const inner = deep('app-view-filter-rules-rule-predicate-type-composite')[1];
            const add = own(inner, 'app-view-filter-rules-rule-predicate-add')[0];
            const result = {
              outerOptions: [...deep('option', own(outer, 'app-view-filter-rules-rule-predicate-add')[0])].map((o) => o.textContent),
              innerAtomic: add.hasAttribute('only-atomic'),
              innerText: text(add),
            };
            add.shadowRoot.querySelector('button').click(); await frame();
            const operator = one('app-view-filter-rules-rule-predicate-type-operator');
            result.newOperator = text(one('.sentence', operator));
            result.depth = operator.depth;
            return result;
        """)
        self.assertEqual(offered["outerOptions"], ["", "and", "or", "not", "operator"])
        self.assertTrue(offered["innerAtomic"])
        self.assertEqual(offered["innerText"], "Add operator")
        self.assertEqual(offered["newOperator"], "Url equals as String")
        self.assertEqual(offered["depth"], 3)

        # Entering only a value stores the shown field and comparison with it.
        count = len(p.calls(SAVE))
        p.js("enter(one('app-view-filter-rules-rule-input.value'), 'login'); return true")
        args = p.wait_calls(SAVE, count + 1)[count]
        self.assertEqual(args["filterRules"], [saved("keep", 0, {"type": "and", "condition": [
            {"type": "and", "condition": [op("browser_history", "url", "equals", "string", "login")]}]})])

        # The outer "and" takes a second child, then has no add control: two is the most.
        full = p.js("""
            const outer = one('app-view-filter-rules-rule-predicate-type-composite');
            choose(own(outer, 'app-view-filter-rules-rule-predicate-add')[0], 'operator'); await frame();
            return own(outer, 'app-view-filter-rules-rule-predicate-add').length;
        """)
        self.assertEqual(full, 0)

        # Value types: text abc as a number stores null (incomplete), 12 as a number stores 12.
        def value_after(value, kind):
            p.js(f"""
                const operator = one('app-view-filter-rules-rule-predicate-type-operator');
                choose(one('app-view-filter-rules-rule-select.value-type', operator), 'string'); await frame();
                enter(one('app-view-filter-rules-rule-input.value', operator), {json.dumps(value)}); await frame();
                choose(one('app-view-filter-rules-rule-select.value-type', operator), {json.dumps(kind)}); await frame();
                return true;
            """)
            predicate = self.model()[0]["predicate"]
            return predicate["condition"][0]["condition"][0]["condition"]["operator"]["options"]
        self.assertEqual(value_after("abc", "float"), {"type": "float", "value": None})
        self.assertEqual(value_after("12", "float"), {"type": "float", "value": 12})
        self.assertEqual(value_after("", "float"), {"type": "float", "value": 0})

    def test_create_rule_stops_at_the_most_rules(self):
        p = self.page
        self.open_with([rule("keep", 1, url_contains("a")), rule("keep", 2, url_contains("b"))])
        state = p.js("""
            const create = one('#create');
            const before = create.disabled;
            create.click(); await frame();
            const after = create.disabled;
            create.click(); await frame();
            return [before, after, deep('app-view-filter-rules-rule').length];
        """)
        self.assertEqual(state, [False, True, 3])

    def drag(self, source_script, target_script, at="middle"):
        """Drags with the pointer from the label of one block onto another element: a little below
        its top edge ("top"), or at the middle of its first line ("middle")."""
        p = self.page
        boxes = p.js(f"""
            const source = ({source_script});
            const target = ({target_script});
            source.scrollIntoView({{block: 'nearest'}});
            target.scrollIntoView({{block: 'nearest'}});
            await frame();
            const box = (element) => {{ const r = element.getBoundingClientRect(); return {{x: r.x, y: r.y, width: r.width, height: r.height}}; }};
            return {{source: box(source), target: box(target)}};
        """)
        source = boxes["source"]
        start = p.screen_point((source["x"] + 12, source["y"] + source["height"] / 2))
        target = boxes["target"]
        offset = 4 if at == "top" else min(12, target["height"] / 2)
        end = p.screen_point((target["x"] + target["width"] / 2, target["y"] + offset))
        seen = p.inputs_seen()
        p.host.value("pointerDrag", **{"from": start, "to": end})
        # The drag has ended in the page: dropped (a moved block's own end goes
        # with it), or ended where nothing takes it. What it asked for is answered.
        p.wait_js(f"return watched.inputs.some((e) => e.n > {seen} && ['drop', 'dragend'].includes(e.type))")
        p.settle()

    def test_blocks_move_by_dragging_their_label(self):
        p = self.page
        x, y, pp, q = url_contains("x"), url_contains("y"), url_contains("p"), url_contains("q")
        self.open_with([
            rule("ignore", 1, x),
            rule("ignore", 2, {"type": "not", "condition": {"type": "and", "condition": [y]}}),
            rule("ignore", 3, {"type": "and", "condition": [pp, q]}),
        ])
        label = "one('.handle', {})"
        rules = "deep('app-view-filter-rules-rule')"
        dialogs = len(p.dialogs())

        # Onto its own place: nothing happens, nothing is asked.
        first_operator = f"one('app-view-filter-rules-rule-predicate-type-operator', {rules}[0])"
        self.drag(label.format(first_operator), f"one('app-view-filter-rules-rule-predicate-dropzone', {rules}[0])")
        self.assertEqual(self.model()[0]["predicate"], x)
        self.assertEqual(len(p.dialogs()), dialogs)

        # Within an "and": q goes before p.
        q_block = f"deep('app-view-filter-rules-rule-predicate-type-operator', {rules}[2])[1]"
        p_block = f"deep('app-view-filter-rules-rule-predicate-type-operator', {rules}[2])[0]"
        self.drag(label.format(q_block), label.format(p_block), at="top")
        self.assertEqual(self.model()[2]["predicate"], {"type": "and", "condition": [q, pp]})

        # Three levels into the "and" at depth 2 would reach depth 4 of 3: refused.
        third_and = f"one('app-view-filter-rules-rule-predicate-type-composite', {rules}[2])"
        inner_and = f"one('app-view-filter-rules-rule-predicate-type-composite', {rules}[1])"
        before = self.model()
        self.drag(label.format(third_and), f"one('app-view-filter-rules-rule-predicate-dropzone', {inner_and})")
        self.assertEqual(self.model(), before)

        # Onto a rule that has a predicate: asked first, then replaced.
        p.answer_dialogs("ok")
        self.drag(label.format(first_operator), label.format(f"one('app-view-filter-rules-rule-predicate-type-unary', {rules}[1])"))
        p.wait_dialogs(dialogs + 1)
        self.assertEqual(p.dialogs()[-1]["title"], "Overwrite Block")
        p.host.wait_until(lambda: self.model()[1]["predicate"] == x)
        self.assertIsNone(self.model()[0]["predicate"])
        p.screenshot("filter-rules-after-drag")

    def test_a_failed_save_is_shown_and_the_next_change_is_saved(self):
        p = self.page
        first = rule("keep", 1, url_contains("a"))
        before = self.edit_while_saves_fail(first, "Permission denied (os error 13)")
        shown = p.wait_js("const e = deep('app-error')[0]; return e && text(e)")
        self.assertIn("Your filter rules could not be saved.", shown)

        p.answers(SAVE, {"resolve": None})
        p.js("enter(one('app-view-filter-rules-rule-input.priority'), '8'); return true")
        args = p.wait_calls(SAVE, before + 3)[before + 2]
        self.assertEqual(args["filterRules"], [saved("keep", 8, first["predicate"])])
        p.wait_js("return deep('app-error').length === 0")

    def test_every_control_shows_the_keyboard_focus(self):
        p = self.page
        self.open_with([rule("keep", 4, {"type": "not", "condition": {"type": "and", "condition": [url_contains("a")]}})])
        p.js("one('#create').click(); return true")
        p.wait_js("return deep('app-view-filter-rules-rule').length === 2")
        hidden, stops = p.focus_not_shown()
        for control in ["ui-button#create > button", "app-view-filter-rules-rule-select > select",
                        "app-view-filter-rules-rule-input > input", "app-view-filter-rules-rule-delete > button",
                        "app-view-filter-rules-rule-predicate-add > button"]:
            self.assertTrue(any(stop.endswith(control) for stop in stops), f"the keyboard never reaches {control}")
        self.assertEqual(hidden, [])

    def test_german_sentences_keep_their_controls_in_the_translated_order(self):
        p = self.page
        self.open_with([])
        p.js("one('#create').click(); return true")
        p.set_preferences(locale="de")
        try:
            p.wait_js("return text(one('app-layout-with-title')).startsWith('Filterregeln')")
            label = p.js("""
                const rule = one('app-view-filter-rules-rule');
                const sentence = one('.sentence', rule);
                return [...sentence.children].map((e) => ({
                  left: e.getBoundingClientRect().left,
                  what: e.localName === 'app-view-filter-rules-rule-select' ? 'select:' + text(e.shadowRoot.querySelector('.label'))
                      : e.localName === 'app-view-filter-rules-rule-input' ? 'input:' + e.shadowRoot.querySelector('input').value
                      : e.localName === 'app-view-filter-rules-rule-delete' ? 'delete' : 'text:' + e.textContent,
                })).sort((a, b) => a.left - b.left).map((e) => e.what);
            """)
            self.assertEqual(label, ["select:Ignorieren", "text:mit Priorität", "input:0", "text:wenn", "delete"])
            self.assertEqual(p.js("return text(one('#create'))"), "Regel erstellen")
            p.screenshot("filter-rules-de")
            # The question's buttons are German too: "Ok" as written.
            dialogs = len(p.dialogs())
            p.answer_dialogs("cancel")
            p.js("choose(one('app-view-filter-rules-rule-select.action'), 'keep'); await frame();"
                 "one('app-view-filter-rules-rule-delete').shadowRoot.querySelector('button').click(); return true")
            shown = p.wait_dialogs(dialogs + 1)[-1]
            self.assertEqual((shown["title"], shown["buttons"]), ("Regel löschen", ["Abbrechen", "Ok"]))
            p.settle()  # the question has its answer, and the page has acted on it
        finally:
            p.set_preferences(locale="en")
            p.wait_js("return text(one('app-layout-with-title')).startsWith('Filter Rules')")


class ClosingTest(RulesPage):
    """A host of its own: the window closes at the end."""

    def setUp(self):
        self.page = rules_page()

    def tearDown(self):
        self.page.stop()

    def test_closing_asks_about_incomplete_rules_and_saves_once_after_queued_saves(self):
        p = self.page
        complete = rule("keep", 4, url_contains("a"))
        before = self.open_with([complete])
        p.wait_calls(SAVE, before + 1)
        dialogs = len(p.dialogs())

        # An incomplete rule: Cancel keeps the window open and saves nothing.
        p.answer_dialogs("cancel")
        p.js("one('#create').click(); await frame(); choose(one('app-view-filter-rules-rule-predicate-add'), 'and'); return true")
        p.host.value("close", window="filter_rules")
        shown = p.wait_dialogs(dialogs + 1)[-1]
        self.assertEqual((shown["title"], shown["message"]), (
            "Incomplete Filter Rules",
            "You have one incomplete filter rule. Are you sure you want to close the window and discard these?"))
        p.settle()  # the question has its answer, and the page has acted on it
        self.assertIsNotNone(p.window())

        # Ok, but the save fails: the window stays and says so.
        saves = len(p.calls(SAVE))
        p.answers(SAVE, {"reject": "No space left on device (os error 28)"})
        p.answer_dialogs("ok")
        p.host.value("close", window="filter_rules")
        p.wait_calls(SAVE, saves + 1)
        p.wait_js("return deep('app-error').length === 1")
        self.assertIsNotNone(p.window())

        # Ok again: the complete rule is saved once, then the window closes.
        p.answers(SAVE, {"resolve": None})
        saves = len(p.calls(SAVE))
        p.answer_dialogs("ok")
        p.host.value("close", window="filter_rules")
        p.host.wait_until(lambda: p.window() is None)
        self.assertEqual(p.calls(SAVE)[saves:], [{"filterRules": [saved("keep", 4, complete["predicate"])]}])

    def test_with_nothing_incomplete_the_window_closes_even_when_its_last_save_fails(self):
        p = self.page
        complete = rule("keep", 4, url_contains("a"))
        # The data folder became read-only: a change is not saved, and says so.
        before = self.edit_while_saves_fail(complete, "Read-only file system (os error 30)")
        p.wait_js("return deep('app-error').length === 1")
        dialogs = len(p.dialogs())

        # Closing tries once more, and closes although that save fails too.
        p.host.value("close", window="filter_rules")
        p.host.wait_until(lambda: p.window() is None)
        self.assertEqual(p.calls(SAVE)[before + 2:], [{"filterRules": [saved("keep", 7, complete["predicate"])]}])
        self.assertEqual(len(p.dialogs()), dialogs, "nothing to discard, nothing asked")


if __name__ == "__main__":
    unittest.main(verbosity=2)
