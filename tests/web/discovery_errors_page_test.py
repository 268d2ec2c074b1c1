"""The discovery-errors window in a real WebKit: no errors, errors per data
source behind their disclosures, details only in advanced mode, thousands of
errors, and a failed read."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import page_driver as d  # noqa: E402

COMMAND = "vantory_get_discovery_errors"

EMAIL = {"type": "email_inbox", "config": {
    "imap_config": {"host": "imap.example.com", "port": 993, "username": "alice@example.com", "password": "",
                    "tls_mode": "tls_implicit"},
    "include_trash": False, "use_llm": False}}
PASSWORDS = {"type": "password_manager", "config": {
    "export_file": {"type": "keepass_xc", "details": {"path": "/home/alice/Passwords.csv"}}, "delete_afterwards": False}}


def no_body(source_id, message_id):
    return {"source_id": source_id, "reason": {"type": "data_source_email_inbox",
                                               "details": {"type": "no_body", "details": message_id}}}


def unreadable_export(source_id):
    return {"type": "collection", "details": {"source_id": source_id, "reason": {
        "type": "data_source_password_manager", "details": {"type": "parse_file", "details": {
            "type": "keepass_xc", "details": {"type": "permission_denied", "details": "Permission denied (os error 13)"}}}}}}


display = d.DisplayModule()
setUpModule = display.start
tearDownModule = display.stop


class DiscoveryErrorsPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.page = d.FixturePage(display.name, "discovery_errors", "screen/discovery_errors.html",
                                 {COMMAND: {"resolve": "null"}}, title="Discovery Errors", size=(600, 400))

    @classmethod
    def tearDownClass(cls):
        cls.page.stop()

    def open_with(self, *answers):
        """Reloads the page with the command's answer; the page reads it once per start."""
        p = self.page
        p.answers(COMMAND, *answers)
        reads = len(p.calls(COMMAND))
        p.reload("return deep('app-view-discovery-errors').length === 1")
        p.settle()  # the answer is in, and the page has shown it
        self.assertEqual(len(p.calls(COMMAND)), reads + 1)

    def test_no_errors(self):
        self.open_with({"resolve": "null"})
        self.assertIn("No discovery errors found.", self.page.js("return text(one('app-view-discovery-errors'))"))
        self.page.screenshot("discovery-errors-none")

    def test_errors_show_per_source_with_details_only_in_advanced_mode(self):
        p = self.page
        records = [
            {"data_source": EMAIL, "collect_element_errors": [no_body(1, 42), no_body(1, 43)], "collect_errors": []},
            {"data_source": PASSWORDS, "collect_element_errors": [], "collect_errors": [unreadable_export(2)]},
        ]
        self.open_with({"resolve": json.dumps(records)})
        # The list draws its cards in a frame of its own after the answer.
        cards = p.wait_js("""
            const cards = deep('app-view-discovery-errors-data-source');
            return cards.length === 2 && cards.map((card) => ({
              heading: text(card.shadowRoot.querySelector('hgroup')),
              groups: [...card.shadowRoot.querySelectorAll('summary')].map((summary) => summary.textContent.trim()),
              closed: [...card.shadowRoot.querySelectorAll('details')].every((d) => !d.open),
            }));
        """)
        self.assertEqual(cards, [
            {"heading": "imap.example.com alice@example.com", "groups": ["Processing Errors"], "closed": True},
            {"heading": "KeePassXC /home/alice/Passwords.csv", "groups": ["Collection Errors"], "closed": True},
        ])

        # Each card's boxes, with the card scrolled into view: only what is in view is rendered.
        # (A card the list makes again as it scrolls comes back closed: opened where needed.)
        boxes = []
        for index, count in enumerate([2, 1]):
            boxes += p.wait_js(f"""
                const card = deep('app-view-discovery-errors-data-source')[{index}];
                for (const d of deep('details', card)) d.open = true;
                card.scrollIntoView();
                const boxes = deep('app-error', card);
                return boxes.length === {count} && boxes.map((b) => text(b));
            """)
        self.assertEqual(boxes[0], "Error occurred An email message has no content. "
                                   "The email with id 42 will be skipped as it has no content to process.")
        self.assertIn("Permission to read the KeePassXC export file was denied.", boxes[2])
        self.assertEqual(p.js("return deep('#details').length"), 0, "details only in advanced mode")

        p.set_preferences(advancedMode=True)
        try:
            p.wait_js("one('app-view-discovery-errors-data-source:last-of-type').scrollIntoView(); return deep('#details').length === 1")
            self.assertIn("Permission denied (os error 13)", p.js("return text(one('#details'))"))
            p.screenshot("discovery-errors")
        finally:
            p.set_preferences()

    def test_thousands_of_errors_render_only_what_is_in_view(self):
        p = self.page
        errors = [no_body(1, n) for n in range(5000)]
        self.open_with({"resolve": json.dumps([{"data_source": EMAIL, "collect_element_errors": errors,
                                                "collect_errors": []}])})
        # The list draws its card in a frame of its own after the answer.
        p.wait_js("const details = deep('details')[0]; return !!details && (details.open = true)")
        count = p.wait_js("const n = deep('app-error').length; return n > 0 && n")
        self.assertLess(count, 100)
        # Scrolled to the end, the last errors are there.
        # (The list learns the heights of the boxes as they are shown, so the end moves a little.)
        p.wait_js("const layout = one('ui-layout'); layout.scrollTop = layout.scrollHeight; await frame();"
                  "return deep('app-error').some((b) => text(b).includes('id 4999 '))")

    def test_a_failed_read_shows_an_error_box(self):
        for answer in [{"reject": "The store is gone"}, {"resolve": "not json"}]:
            with self.subTest(answer=answer):
                self.open_with(answer)
                shown = self.page.js("return text(one('app-view-discovery-errors'))")
                self.assertIn("An unexpected error occured.", shown)
                self.assertNotIn("No discovery errors found.", shown)


if __name__ == "__main__":
    unittest.main(verbosity=2)
