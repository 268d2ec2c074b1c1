"""The application started again and again on a virtual display, where the
only GL is Mesa's software rasterizer, with the painting mode the program
chooses itself: each start configures a password-manager source through the
file chooser, discovers, shows the results and ends. No page process may
crash on the way or as the application ends.

A page process that crashes on the way shows in the program's log: the
shell starts the page again ("the page of window ... ended (it crashed)").
One that crashes as the application ends leaves no trace there (but the
engine's message of a failed assertion, where it writes one): the test is
the subreaper of the application's processes, so the page and network
processes the application leaves are handed to it, and it reads how they
ended. A crash that comes now and then needs many starts to be seen: at
RUNS starts, one that comes once in nine starts is seen with a chance of
more than 95 %."""
import ctypes
import os
import re
import shutil
import signal
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import page_driver as d  # noqa: E402

PROGRAM = os.environ["VANTORY_APP_UNDER_TEST"]
RUNS = 26

KEEPASSXC_EXPORT = (
    '"Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created"\n'
    '"Root","GitHub","octo","pw","https://github.com/login","","","0","2024-05-06T07:08:09Z",'
    '"2022-01-02T03:04:05Z"\n')

# How a page restart shows in the program's log (page_recovery.cpp).
PAGE_RESTART = "ended (it crashed)"
# What a process of the web engine writes as it aborts on a failed
# assertion (the GL dispatch library's, where it paints on the GPU through
# Mesa's software rasterizer): seen even where the process ended before the
# application.
ENGINE_ABORT = re.compile(r"^WebKit\w*: .*Assertion .* failed\.$", re.MULTILINE)
# Signals of a process that crashed, as opposed to one that was stopped.
CRASH_SIGNALS = {signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS, signal.SIGILL, signal.SIGFPE, signal.SIGTRAP,
                 signal.SIGSYS}
PR_SET_CHILD_SUBREAPER = 36

display = d.DisplayModule()


def setUpModule():
    # The processes the application leaves when it ends come to this test.
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1) != 0:
        raise OSError(ctypes.get_errno(), "the test cannot be the subreaper of the application's processes")
    display.start()


tearDownModule = display.stop


def children(pid):
    """The processes `pid` started that still run (its page and network processes)."""
    return [(child, name) for child, name, parent in d.processes() if parent == pid]


def how_it_ended(pid):
    """How a process handed to this test ended, once it has: None for an
    ordinary end, else the crash signal's name. A process that ended before
    the application (which then had its end) answers None."""
    def ended():
        try:
            status = os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG)
        except ChildProcessError:
            return {"status": None}
        return status and {"status": status}
    status = d.wait_until(ended, what=f"the end of process {pid}")["status"]
    if status is None or status.si_code not in (os.CLD_KILLED, os.CLD_DUMPED):
        return None
    return signal.Signals(status.si_status).name if status.si_status in CRASH_SIGNALS else None


class RepeatedStartsTest(unittest.TestCase):

    def start(self, root):
        env = {"HOME": os.path.join(root, "home"), "XDG_DATA_HOME": os.path.join(root, "data"),
               "XDG_CONFIG_HOME": "", "GSETTINGS_BACKEND": "memory", "TMPDIR": root,
               "LANG": "C.UTF-8", "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""}
        os.makedirs(env["HOME"])
        program = d.ControlledProgram([PROGRAM], display.name, "page-process", env)
        return program, d.Page(program)

    def configure_discover_and_show(self, program, page, export):
        page.wait_started("vantory-main")
        page.js("one('#configure-data-source').shadowRoot.querySelector('button').click(); return true")
        page.wait_js("return one('#configure-password_manager').getBoundingClientRect().height > 0")
        page.js("one('#configure-password_manager').shadowRoot.querySelector('button').click(); return true")
        page.wait_js("return deep('#drop-zone').length === 1")
        program.value("answerDialogs", answers=[[export]])
        page.js("one('#drop-zone').click(); return true")
        page.wait_js("const list = deep('app-view-bootstrap-source-password-manager-form-file-list')[0];"
                     "return !!list && text(list).includes('KeePassXC') && !one('#save').disabled")
        self.assertEqual(len(program.value("dialogs")), 1, "the file chooser was shown once")
        page.js("one('#save').shadowRoot.querySelector('button').click(); return true")
        page.wait_js("return deep('app-view-bootstrap-grid')[0]?.sources?.length === 1")
        page.js("one('#discover-accounts').shadowRoot.querySelector('button').click(); return true")
        names = page.wait_js("const cards = deep('app-view-discovery-element-card');"
                             "return cards.length > 0 && cards.map((c) => text(one('.name', c)))")
        self.assertEqual(names, ["GitHub"])

    def test_no_page_process_crashes_in_repeated_starts(self):
        restarts, engine_crashes = [], []
        started = time.monotonic()
        for run in range(1, RUNS + 1):
            root = tempfile.mkdtemp(prefix="vantory-page-process-")
            export = os.path.join(root, "vault.csv")
            with open(export, "w") as f:
                f.write(KEEPASSXC_EXPORT)
            program, page = self.start(root)
            try:
                try:
                    self.configure_discover_and_show(program, page, export)
                    if run == 1:
                        page.screenshot("page-process-results")
                except AssertionError:
                    # A page that started again has lost the form and its results.
                    if PAGE_RESTART not in program.output():
                        raise
                processes = children(program.process.pid)
            finally:
                program.stop()
                shutil.rmtree(root, ignore_errors=True)
            ends = [(name, how_it_ended(pid)) for pid, name in processes]
            with open(program.log_path, errors="replace") as f:
                log = f.read()  # with what the processes that ended last wrote
            if PAGE_RESTART in log:
                restarts.append((run, log))
            crashes = [f"{name} ({crash})" for name, crash in ends if crash] + ENGINE_ABORT.findall(log)
            if crashes:
                engine_crashes.append((run, ", ".join(crashes), log))
        print(f"{RUNS} starts in {time.monotonic() - started:.0f} s: {len(restarts)} with a page restart, "
              f"{len(engine_crashes)} with a crash of an engine process", file=sys.stderr)
        report = [f"start {run}: the page restarted:\n{log[-1500:]}" for run, log in restarts]
        report += [f"start {run}: a process of the engine crashed: {crashes}\n{log[-1500:]}"
                   for run, crashes, log in engine_crashes]
        self.assertEqual(report, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
