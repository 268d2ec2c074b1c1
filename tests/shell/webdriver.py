"""A small WebDriver client (standard library only) for WebKitWebDriver,
which starts the page test host itself and drives its start window."""
import base64
import json
import shutil
import socket
import subprocess
import urllib.error
import urllib.request

import page_driver as h

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    def __init__(self, display, binary, args, log_path):
        if not shutil.which("WebKitWebDriver"):
            raise h.Skip("WebKitWebDriver is not installed (package webkit2gtk-driver)")
        self.log = open(log_path, "wb")
        self.port = free_port()
        self.process = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=h.environment(display),
                                        stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=h.end_with_parent)
        self.base = f"http://127.0.0.1:{self.port}"

        def listening():
            if self.process.poll() is not None:
                raise RuntimeError("WebKitWebDriver did not start")
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return True
            except OSError:
                return False
        h.wait_until(listening, what="WebKitWebDriver's port")
        options = {"binary": binary, "args": args}
        answer = self.call("POST", "/session",
                           {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}})
        self.session = answer["sessionId"]

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.code} {error.read().decode(errors='replace')}")

    def session_call(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def execute(self, script, *args):
        return self.session_call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.session_call("POST", "/execute/async", {"script": script, "args": list(args)})

    def find(self, css):
        return self.session_call("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]

    def click(self, element):
        self.session_call("POST", f"/element/{element}/click", {})

    def text(self, element):
        return self.session_call("GET", f"/element/{element}/text")

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.session_call("GET", "/screenshot")))

    def quit(self):
        try:
            if getattr(self, "session", None):
                self.call("DELETE", f"/session/{self.session}")
        finally:
            if self.process.poll() is None:
                h.stop_process(self.process)
            self.log.close()
