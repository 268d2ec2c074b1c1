"""The history generator of the benchmarks reads its command line as it says:
--help prints the usage and writes nothing, and an option it does not know is
refused, never taken for the home folder it would fill with a profile."""
import os
import subprocess
import tempfile
import unittest

PROGRAM = os.path.abspath(os.environ["VANTORY_GEN_CHROMIUM_PROFILE"])


def generate(folder, *args):
    return subprocess.run([PROGRAM, *args], cwd=folder, capture_output=True, text=True, timeout=120)


class CommandLineTest(unittest.TestCase):
    def test_help_and_unknown_options_write_nothing(self):
        cases = [
            # arguments, exit status, where the usage is printed, what the error says
            (["--help"], 0, "stdout", None),
            (["-h"], 0, "stdout", None),
            (["home", "--help"], 0, "stdout", None),
            (["--hepl"], 2, "stderr", "unknown option --hepl"),
            (["home", "--vists", "10"], 2, "stderr", "unknown option --vists"),
            (["home", "--visits", "ten"], 2, "stderr", "--visits needs a number, not ten"),
            (["home", "--visits", "-5"], 2, "stderr", "--visits needs a number, not -5"),
            (["home", "--visits"], 2, "stderr", "--visits needs a value"),
            ([], 2, "stderr", "no folder given"),
            (["home", "other"], 2, "stderr", "unexpected argument other"),
        ]
        for args, status, stream, error in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as folder:
                out = generate(folder, *args)
                self.assertEqual(out.returncode, status, out.stderr)
                self.assertIn("usage: gen_chromium_profile <dir>", getattr(out, stream))
                if error:
                    self.assertIn(f"gen_chromium_profile: {error}\n", out.stderr)
                self.assertEqual(os.listdir(folder), [])

    def test_a_folder_after_the_end_of_options_may_begin_with_a_dash(self):
        with tempfile.TemporaryDirectory() as folder:
            out = generate(folder, "--visits", "20", "--urls", "5", "--", "--help")
            self.assertEqual(out.returncode, 0, out.stderr)
            history = os.path.join(folder, "--help", ".config", "chromium", "Default", "History")
            self.assertTrue(os.path.isfile(history))
            self.assertIn("wrote 20 visits over 5 addresses", out.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
