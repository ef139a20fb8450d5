"""A headless station for the browser tests: a throw-away program folder with the demo
cameras, web console users made and the console switched on from the command line as an
operator of a headless box does, then the station started and waited for."""
import os
import pathlib
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class StationError(RuntimeError):
    pass


class HeadlessStation:
    """The station process and its program folder. `log` collects every line it prints."""

    def __init__(self, program, source_dir, settings=None):
        self.program = str(program)
        self.source_dir = pathlib.Path(source_dir)
        self.home = pathlib.Path(tempfile.mkdtemp(prefix="vigilcore-web-"))
        self.port = free_port()
        self.settings = dict(settings or {})
        self.process = None
        self.log = []
        self._log_lock = threading.Lock()
        self._reader = None
        self.env = dict(os.environ, VIGILCORE_HOME=str(self.home), VIGILCORE_VOLUMES=str(self.home),
                        VIGILCORE_AUDIO="null", QT_QPA_PLATFORM="offscreen")
        profile = self.home / "Profile"
        profile.mkdir()
        cameras = subprocess.run([str(self.source_dir / "scripts/demo-cameras"), str(self.home)],
                                 check=True, capture_output=True, text=True).stdout
        (profile / "sources.lst").write_text(cameras)

    @property
    def url(self):
        return f"https://127.0.0.1:{self.port}"

    def command(self, *arguments, stdin=None):
        """Runs the program once with `arguments` (the station's command line, not the station)."""
        done = subprocess.run([self.program, *arguments], env=self.env, input=stdin, capture_output=True,
                              text=True, timeout=60)
        if done.returncode != 0:
            raise StationError(f"{' '.join(arguments)} failed ({done.returncode}): {done.stdout}{done.stderr}")
        return done.stdout

    def add_user(self, name, password, role):
        # Asked for twice when a terminal types it; a second line costs nothing when read once.
        self.command("--add-user", name, "--role", role, stdin=f"{password}\n{password}\n")

    def set(self, key, value):
        self.command("--set", f"{key}={value}")

    def start(self, timeout=60):
        # Loopback only: a test station is nobody else's business.
        for key, value in {"CB_web_on": "True", "E_web_port": self.port, "E_remote_bind": "127.0.0.1",
                           **self.settings}.items():
            self.set(key, value)
        self.process = subprocess.Popen([self.program], env=self.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, errors="replace")
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.wait_for_line("System ready.", timeout)
        self._wait_for_port(timeout)

    def _read(self):
        for line in self.process.stdout:
            with self._log_lock:
                self.log.append(line.rstrip("\n"))

    def lines(self):
        with self._log_lock:
            return list(self.log)

    def wait_for_line(self, text, timeout=30, after=0):
        """Waits until a line after the first `after` contains `text`; returns that line."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in self.lines()[after:]:
                if text in line:
                    return line
            if self.process.poll() is not None:
                raise StationError(f"the station ended ({self.process.returncode}):\n" + "\n".join(self.lines()[-40:]))
            time.sleep(0.1)
        raise StationError(f"no line with {text!r} in {timeout} s:\n" + "\n".join(self.lines()[-40:]))

    def _wait_for_port(self, timeout):
        # A TLS handshake, not just a connection: the port answers once the server has its certificate.
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=2) as raw:
                    with context.wrap_socket(raw):
                        return
            except OSError:
                if self.process.poll() is not None:
                    raise StationError("the station ended before its console answered:\n" + "\n".join(self.lines()[-40:]))
                time.sleep(0.2)
        raise StationError(f"the console did not answer on port {self.port} in {timeout} s")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self._reader:
            self._reader.join(5)
        shutil.rmtree(self.home, ignore_errors=True)
