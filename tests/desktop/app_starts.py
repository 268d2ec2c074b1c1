"""The program itself, as ./run starts it: it opens its main window on a
display, and says why when it cannot start."""
import os
import pwd
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import page_driver as d  # noqa: E402

PROGRAM = os.path.abspath(os.environ["VANTORY_APP"])
display = d.DisplayModule()
setUpModule = display.start
tearDownModule = display.stop


def private_environment(home, **changes):
    env = d.environment(display.name)
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        env.pop(name, None)
    env.update({"HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"), "LANG": "C.UTF-8"})
    env.update(changes)
    return env


class ProgramTest(unittest.TestCase):
    def test_the_main_window_opens(self):
        with tempfile.TemporaryDirectory() as home:
            program = subprocess.Popen([PROGRAM], env=private_environment(home), stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True, preexec_fn=d.end_with_parent)
            try:
                def main_window():
                    if program.poll() is not None:
                        self.fail("the program ended: " + program.communicate()[1])
                    return ("Vantory", 870, 600) in d.shown_windows(display.name)
                d.wait_until(main_window, what="the main window on screen")
                self.assertEqual(d.shown_windows(display.name), [("Vantory", 870, 600)])
            finally:
                program.terminate()
                _, errors = program.communicate(timeout=d.WAIT)
            self.assertNotIn("CRITICAL", errors)
            # Starting and looking are no reason to write anything.
            self.assertFalse(os.path.exists(os.path.join(home, "data")))

    def test_without_a_display_it_says_what_to_do(self):
        with tempfile.TemporaryDirectory() as home:
            env = private_environment(home)
            env.pop("DISPLAY")
            done = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=d.WAIT)
        self.assertEqual(done.returncode, 1)
        self.assertIn("no display could be opened (DISPLAY is not set)", done.stderr)
        self.assertIn("xvfb-run -a ./run", done.stderr)

    def test_without_a_data_directory_the_setup_fails(self):
        # No home directory anywhere: HOME is empty, XDG_DATA_HOME is not
        # absolute, and the user has no entry in the user database.
        if os.geteuid() != 0:
            self.skipTest("needs root to run as a user without a home directory")
        uid = next(u for u in range(54321, 54400) if not _has_user(u))
        with tempfile.TemporaryDirectory() as scratch:
            os.chmod(scratch, 0o777)
            env = private_environment("", XDG_DATA_HOME="relative/data")
            done = subprocess.run(["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", PROGRAM],
                                  env=env, cwd=scratch, capture_output=True, text=True, timeout=d.WAIT)
            # The relative directory is not taken as the data directory.
            self.assertFalse(os.path.exists(os.path.join(scratch, "relative")))
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, "Failed to setup app: error encountered during setup hook: unknown path\n")


def _has_user(uid):
    try:
        pwd.getpwuid(uid)
        return True
    except KeyError:
        return False


if __name__ == "__main__":
    unittest.main(verbosity=2)
