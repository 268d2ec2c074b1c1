"""The preferences window in a real WebKit: cards follow the record every page
keeps, sliders send once per pause, the language grid, the advanced-mode
question, and a refused change."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import page_driver as d  # noqa: E402

SETTER = "app_preferences_set_preference_"
SETTERS = ["minimum_confidence", "unused_account_threshold_days", "rarely_used_account_max_different_days",
           "locale", "advanced_mode"]


display = d.DisplayModule()
setUpModule = display.start
tearDownModule = display.stop


class PreferencesPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The setters answer and nothing more: each test announces the record
        # itself, as the application does after a save.
        cls.page = d.FixturePage(display.name, "preferences", "screen/preferences.html",
                                 {SETTER + name: {"resolve": None} for name in SETTERS},
                                 title="Preferences", size=(600, 400))
        cls.page.wait_js("return deep('app-view-preferences-advanced-mode').length === 1")

    @classmethod
    def tearDownClass(cls):
        cls.page.stop()

    def setUp(self):
        # Every test starts from the stored defaults.
        self.page.set_preferences()
        self.page.wait_js("return !deep('app-loading-state').some((e) => e.enabled)")

    def slide(self, card, *values):
        """Moves a slider through the values, all within one pause."""
        self.page.js(f"""
            const input = one('#{card}').shadowRoot.querySelector('ui-input-range').shadowRoot.querySelector('input');
            for (const value of {list(values)!r}) {{
              input.value = String(value);
              input.dispatchEvent(new Event('input', {{bubbles: true, composed: true}}));
            }}
            return true;
        """)

    def slider(self, card):
        return self.page.js(f"""
            const range = one('#{card}').shadowRoot.querySelector('ui-input-range');
            return {{value: range.value, disabled: range.disabled, min: range.min, max: range.max,
                    labels: [...range.shadowRoot.querySelectorAll('.label')].map((l) => l.textContent.trim())}};
        """)

    def languages(self):
        return self.page.js("""
            return deep('ui-button', one('#locale')).map((b) => [text(b), b.disabled]);
        """)

    def test_cards_show_the_record_with_stops_and_languages_in_their_own_names(self):
        p = self.page
        names = p.js("return deep('h2 slot').map((slot) => slot.assignedNodes({flatten: true}).map((n) => n.textContent).join(''))")
        self.assertEqual(names, ["Minimum Confidence", "Unused Account Threshold", "Rarely Used Account Threshold",
                                 "Language", "Advanced Mode"])
        self.assertEqual(self.slider("minimumConfidence"), {
            "value": 100, "disabled": False, "min": 0, "max": 255,
            "labels": ["Probably wrong", "Might be correct", "Likely correct", "Very likely correct", "Correct"]})
        self.assertEqual(self.slider("unusedAccountThresholdDays")["labels"], ["2 weeks", "3 months", "1 year", "2 years"])
        self.assertEqual((self.slider("unusedAccountThresholdDays")["min"], self.slider("unusedAccountThresholdDays")["max"]),
                         (14, 712))
        self.assertEqual(self.slider("rarelyUsedAccountMaxDifferentDays")["value"], 3)
        self.assertEqual(self.languages(), [["\U0001F1E9\U0001F1EA Deutsch", False], ["\U0001F1EC\U0001F1E7 English", True]])
        self.assertFalse(p.js("return one('ui-checkbox', one('#advancedMode')).checked"))
        p.screenshot("preferences")

    def test_a_stored_value_outside_its_range_is_kept_and_drawn_at_the_end_of_the_track(self):
        p = self.page
        p.set_preferences(unusedAccountThresholdDays=1000)
        p.wait_js("return one('#unusedAccountThresholdDays').shadowRoot.querySelector('ui-input-range').value === 1000")
        self.assertEqual(self.slider("unusedAccountThresholdDays")["value"], 1000, "kept as it is")
        # Reached with the keyboard, as a person tabs to it from the top.
        p.js("focused()?.blur(); return true")
        for _ in range(10):
            p.press("Tab")
            if p.js("return focused()?.getRootNode().host === "
                    "one('#unusedAccountThresholdDays').shadowRoot.querySelector('ui-input-range')"):
                break
        else:
            self.fail("the slider takes no keyboard focus")
        drawn = p.js("""
            const range = one('#unusedAccountThresholdDays').shadowRoot.querySelector('ui-input-range');
            const box = (selector) => range.shadowRoot.querySelector(selector).getBoundingClientRect();
            const [track, fill, bubble, card] = [box('.track'), box('.fill'), box('.bubble'), one('#unusedAccountThresholdDays').getBoundingClientRect()];
            const layout = one('ui-layout');
            return {fillEnd: Math.round(fill.right - track.right), bubble: text(range.shadowRoot.querySelector('.bubble')),
                    bubbleInside: bubble.left >= card.left && bubble.right <= card.right,
                    overflow: layout.scrollWidth - layout.clientWidth};
        """)
        self.assertEqual(drawn, {"fillEnd": 0, "bubble": "1000", "bubbleInside": True, "overflow": 0})
        p.screenshot("preferences-out-of-range-focused")

        # Moved, it sends a value of its range.
        before = len(p.calls(SETTER + "unused_account_threshold_days"))
        self.slide("unusedAccountThresholdDays", 700)
        self.assertEqual(p.wait_calls(SETTER + "unused_account_threshold_days", before + 1)[before:], [{"value": 700}])
        p.set_preferences(unusedAccountThresholdDays=700)
        p.wait_js("return !one('#unusedAccountThresholdDays').shadowRoot.querySelector('ui-input-range').disabled")

    def test_every_control_shows_the_keyboard_focus(self):
        hidden, stops = self.page.focus_not_shown()
        self.assertEqual(len(stops), 5, stops)  # three sliders, the language not chosen, the checkbox
        self.assertEqual(hidden, [])

    def test_a_slider_sends_once_per_pause_and_waits_for_the_record(self):
        p = self.page
        before = len(p.calls(SETTER + "minimum_confidence"))
        self.slide("minimumConfidence", 150, 170, 180)
        calls = p.wait_calls(SETTER + "minimum_confidence", before + 1)
        p.settle()
        self.assertEqual(p.calls(SETTER + "minimum_confidence")[before:], [{"value": 180}])
        self.assertEqual(self.slider("minimumConfidence")["disabled"], True, "waits for the record")
        p.wait_js("return one('app-loading-state', one('#minimumConfidence')).shadowRoot.querySelector('ui-loading-state').enabled")

        p.set_preferences(minimumConfidence=180)
        p.wait_js("return !one('#minimumConfidence').shadowRoot.querySelector('ui-input-range').disabled")
        self.assertEqual(self.slider("minimumConfidence")["value"], 180)
        del calls

        # Moved away and back within the pause: the stored value is sent once.
        p.set_preferences(minimumConfidence=180)
        before = len(p.calls(SETTER + "minimum_confidence"))
        self.slide("minimumConfidence", 200, 180)
        p.wait_calls(SETTER + "minimum_confidence", before + 1)
        p.settle()
        self.assertEqual(p.calls(SETTER + "minimum_confidence")[before:], [{"value": 180}])

    def test_a_refused_change_ends_the_wait_and_says_so(self):
        p = self.page
        command = SETTER + "rarely_used_account_max_different_days"
        p.answers(command, {"reject": "Read-only file system (os error 30)"})
        try:
            before = len(p.calls(command))
            self.slide("rarelyUsedAccountMaxDifferentDays", 10)
            p.wait_calls(command, before + 1)
            shown = p.wait_js("const e = deep('app-error', one('#rarelyUsedAccountMaxDifferentDays'))[0]; return e && text(e)")
            self.assertIn("Your change could not be saved.", shown)
            self.assertEqual(self.slider("rarelyUsedAccountMaxDifferentDays")["value"], 3)
            self.assertFalse(self.slider("rarelyUsedAccountMaxDifferentDays")["disabled"])
        finally:
            p.answers(command, {"resolve": None})
        # The next change clears it.
        before = len(p.calls(command))
        self.slide("rarelyUsedAccountMaxDifferentDays", 12)
        p.wait_js("return deep('app-error').length === 0")
        p.wait_calls(command, before + 1)
        p.set_preferences(rarelyUsedAccountMaxDifferentDays=12)
        p.wait_js("return !one('#rarelyUsedAccountMaxDifferentDays').shadowRoot.querySelector('ui-input-range').disabled")

    def test_the_language_changes_through_the_record(self):
        p = self.page
        before = len(p.calls(SETTER + "locale"))
        p.js("deep('ui-button', one('#locale'))[0].click(); return true")
        p.wait_calls(SETTER + "locale", before + 1)
        self.assertEqual(p.calls(SETTER + "locale")[before:], [{"value": "de"}])
        self.assertEqual([disabled for _, disabled in self.languages()], [True, True], "both wait for the record")
        p.set_preferences(locale="de")
        p.wait_js("return text(one('app-layout-with-title')).startsWith('Einstellungen')")
        self.assertEqual([disabled for _, disabled in self.languages()], [True, False])
        self.assertIn("Mindestkonfidenz", p.js("return text(one('app-view-preferences'))"))
        p.screenshot("preferences-de")
        p.set_preferences(locale="en")
        p.wait_js("return text(one('app-layout-with-title')).startsWith('Preferences')")

    def test_advanced_mode_turns_on_only_when_the_question_is_cancelled(self):
        p = self.page
        command = SETTER + "advanced_mode"
        click = "one('input', one('ui-checkbox', one('#advancedMode'))).click(); return true"
        checked = "return one('ui-checkbox', one('#advancedMode')).checked"
        before = len(p.calls(command))
        for answer in ["ok", "close"]:
            dialogs = len(p.dialogs())
            p.answer_dialogs(answer)
            p.js(click)
            shown = p.wait_dialogs(dialogs + 1)[-1]
            self.assertEqual((shown["title"], shown["buttons"]), ("Back to safety?", ["Cancel", "Ok"]))
            p.settle()  # the question has its answer, and the page has acted on it
            self.assertEqual(len(p.calls(command)), before, f"{answer}: nothing sent")
            self.assertFalse(p.js(checked), answer)

        p.answer_dialogs("cancel")
        p.js(click)
        self.assertEqual(p.wait_calls(command, before + 1)[before:], [{"value": True}])
        self.assertTrue(p.js("return one('ui-checkbox', one('#advancedMode')).disabled"), "waits for the record")
        p.set_preferences(advancedMode=True)
        p.wait_js(checked)

        dialogs = len(p.dialogs())
        p.js(click)
        self.assertEqual(p.wait_calls(command, before + 2)[before + 1:], [{"value": False}])
        self.assertEqual(len(p.dialogs()), dialogs, "turning it off asks nothing")


if __name__ == "__main__":
    unittest.main(verbosity=2)
