"""The cases: what an operator does in the console, checked where it shows (the page, the
station's own log and state)."""
import json
import pathlib
import time
import unittest

import browser
from station import HeadlessStation

ADMIN = ("admin", "correct horse battery")
VIEWER = ("watcher", "staple grey fence")
CAMERA = 0  # the entrance demo camera: someone walks by while <home>/motion-demo exists
RECORD_SECONDS = 3

_config = {}


def configure(station_program, source_dir, screenshots):
    _config.update(station=station_program, source=source_dir,
                   screenshots=pathlib.Path(screenshots) if screenshots else None)


def wait_until(check, timeout=20, interval=0.2, what="the condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not hold within {timeout} s")
        time.sleep(interval)


class Console(unittest.TestCase):
    """One station and one browser for every case; each case logs in as it needs."""

    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        # Motion on an armed camera records a short clip and takes a still: the events to list and play.
        cls.station = HeadlessStation(_config["station"], _config["source"], settings={
            "CB_motion_rec": "True", "CB_motion_capture": "True", "E_motion_rec_length": RECORD_SECONDS})
        cls.driver = None
        try:
            cls.station.add_user(*ADMIN, "admin")
            cls.station.add_user(*VIEWER, "viewer")
            cls.station.start()
            cls.driver = browser.start_browser()
        except BaseException:
            cls.tearDownClass()
            raise
        cls.recording = None
        print(f"\nstation and browser started in {time.monotonic() - started:.1f} s", flush=True)

    @classmethod
    def tearDownClass(cls):
        if cls.driver:
            cls.driver.quit()
        cls.station.stop()

    def tearDown(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = result is not None and any(test is self for test, _ in result.failures + result.errors)
        if failed:
            print("\n--- station log (last lines) ---\n" + "\n".join(self.station.lines()[-30:]))
            try:
                print("--- browser console ---")
                for entry in self.driver.get_log("browser")[-20:]:
                    print(entry["level"], entry["message"])
                print("--- page at", self.driver.current_url)
            except Exception as e:  # the browser itself may be what failed
                print("(browser gone:", e, ")")
        browser.set_viewport(self.driver, browser.DESKTOP)

    # --- helpers -------------------------------------------------------------------------

    def open(self, path):
        self.driver.get(self.station.url + path)

    def log_in(self, user=ADMIN):
        """Logs in through the form unless this user already has a session."""
        from selenium.webdriver.common.by import By
        if getattr(self, "_user", None) == user[0] and "/login" not in self.driver.current_url:
            return
        self.driver.delete_all_cookies()
        self.open("/login")
        self.driver.find_element(By.NAME, "user").send_keys(user[0])
        self.driver.find_element(By.NAME, "password").send_keys(user[1])
        self.driver.find_element(By.CSS_SELECTOR, "form[action='/login'] button[type=submit]").click()
        try:
            wait_until(lambda: "/login" not in self.driver.current_url, 10, what="leaving the login page")
        except AssertionError:
            # What the console answered the form (a refusal's text says why).
            body = self.driver.execute_script("return document.body ? document.body.innerText : ''")
            raise AssertionError(f"{user[0]} was not logged in; the console answered: {body[:300]!r}") from None
        type(self)._user = user[0]

    def fetch_json(self, path):
        """GET `path` from inside the page, with its session: what the page's script sees."""
        text = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch(arguments[0], {credentials: 'same-origin'}).then(r => r.text()).then(done, e => done('ERROR ' + e));
        """, path)
        return json.loads(text)

    def camera_state(self, n):
        cameras = self.fetch_json("/api/cameras")
        return cameras[n] if isinstance(cameras, list) else cameras["cameras"][n]

    def shoot(self, name):
        if _config["screenshots"]:
            _config["screenshots"].mkdir(parents=True, exist_ok=True)
            browser.full_page_screenshot(self.driver, str(_config["screenshots"] / f"{name}.png"))

    def picture(self, selector):
        """The pixels the <img> shows now, drawn into a canvas (same origin: readable)."""
        return self.driver.execute_script("""
            const img = document.querySelector(arguments[0]);
            if (!img || !img.naturalWidth) return null;
            const c = document.createElement('canvas');
            c.width = img.naturalWidth; c.height = img.naturalHeight;
            const g = c.getContext('2d');
            g.drawImage(img, 0, 0);
            const d = g.getImageData(0, 0, c.width, c.height).data;
            let sum = 0;  // a fingerprint: the sum of every 7th byte, enough to tell two frames apart
            for (let i = 0; i < d.length; i += 7) sum = (sum + d[i] * (i % 251 + 1)) % 2147483647;
            return [c.width, c.height, sum];
        """, selector)

    def recording_row(self):
        """The row of a recording of the entrance camera, made by arming it and walking past."""
        if type(self).recording is None:
            self.log_in(ADMIN)
            if not self.camera_state(CAMERA).get("armed"):
                self.open(f"/live/{CAMERA}")
                self.click_arm()
                wait_until(lambda: self.camera_state(CAMERA).get("armed"), 10, what="the camera armed")
            motion = self.station.home / "motion-demo"
            motion.touch()
            try:
                def recorded():
                    rows = self.fetch_json(f"/api/events?camera={CAMERA}&kind=recording")["events"]
                    return rows[0]["row"] if rows else None
                type(self).recording = wait_until(recorded, 40, 0.5, what="a recording listed")
            finally:
                motion.unlink()
        return type(self).recording

    def click_arm(self):
        from selenium.webdriver.common.by import By
        self.driver.find_element(By.CSS_SELECTOR, "[data-action=arm], button.arm, form[action$='/arm'] button").click()

    # --- cases ---------------------------------------------------------------------------

    def test_1_login_leads_to_the_live_grid(self):
        from selenium.webdriver.common.by import By
        self.driver.delete_all_cookies()
        type(self)._user = None
        self.open("/live")
        wait_until(lambda: "/login" in self.driver.current_url, 10, what="the login page for a guest")
        self.shoot("login")
        self.driver.find_element(By.NAME, "user").send_keys(ADMIN[0])
        self.driver.find_element(By.NAME, "password").send_keys("not the password")
        self.driver.find_element(By.CSS_SELECTOR, "form[action='/login'] button[type=submit]").click()
        self.assertIn("/login", self.driver.current_url, "a wrong password stays on the login page")
        self.log_in(ADMIN)
        self.assertTrue(self.driver.current_url.endswith("/live"), self.driver.current_url)

    def test_2_live_picture_changes(self):
        self.log_in(ADMIN)
        self.open("/live")
        tile = f"img[src*='/live/{CAMERA}.mjpg']"
        first = wait_until(lambda: self.picture(tile), 15, what="the first live picture")
        second = wait_until(lambda: (p := self.picture(tile)) and p != first and p, 15, 0.3,
                            what="a changed live picture")
        self.assertEqual(first[:2], second[:2], "the same camera's size")
        time.sleep(1)  # every tile's first pictures in the screenshot
        self.shoot("live-grid")
        self.open(f"/live/{CAMERA}")
        wait_until(lambda: self.picture(tile), 15, what="the large camera's picture")
        self.shoot("live-camera")

    def test_3_arming_from_the_page_arms_the_station(self):
        self.log_in(ADMIN)
        before = self.camera_state(CAMERA).get("armed")
        mark = len(self.station.lines())
        self.open(f"/live/{CAMERA}")
        self.click_arm()
        word = " disarmed." if before else " armed."
        self.station.wait_for_line(word, 10, after=mark)
        wait_until(lambda: self.camera_state(CAMERA).get("armed") != before, 10, what="/api/cameras showing the change")
        if before is False or before is None:
            return
        # Leaves the camera armed for the recording case.
        self.click_arm()
        wait_until(lambda: self.camera_state(CAMERA).get("armed"), 10, what="armed again")

    def test_4_an_event_plays_its_recording(self):
        from selenium.webdriver.common.by import By
        row = self.recording_row()
        self.open("/events")
        link = wait_until(lambda: self.driver.find_elements(By.CSS_SELECTOR, f"a[href='/play/{row}']"), 10,
                          what="the recording's link in the event list")
        # The alarm's still beside it, as a thumbnail the browser could decode.
        thumbs = "Array.from(document.querySelectorAll('img.thumb'))"
        wait_until(lambda: self.driver.execute_script(
            f"return {thumbs}.length > 0 && {thumbs}.every(i => i.complete && i.naturalWidth > 0)"), 10,
            what="the stills' thumbnails shown")
        self.shoot("events")
        link[0].click()
        wait_until(lambda: self.driver.current_url.endswith(f"/play/{row}"), 10, what="the playback page")
        video = "document.querySelector('video')"
        self.driver.execute_script(f"{video}.muted = true; {video}.play().catch(() => {{}});")
        start = wait_until(lambda: self.driver.execute_script(f"return {video}.readyState >= 2 && {video}.currentTime + 1e-9"),
                           20, what="the video's first frame")
        wait_until(lambda: self.driver.execute_script(f"return {video}.currentTime") > start + 0.5, 20,
                   what="the video's time advancing")
        self.assertIsNone(self.driver.execute_script(f"return {video}.error && {video}.error.message"))
        self.shoot("playback")

    def test_5_admin_pages(self):
        from selenium.webdriver.common.by import By
        self.log_in(ADMIN)
        for path, name in (("/status", "status"), ("/settings", "settings"), ("/settings/cameras", "settings-cameras"),
                           ("/settings/schedule", "settings-schedule"), ("/users", "users")):
            self.open(path)
            self.assertTrue(self.driver.current_url.endswith(path), self.driver.current_url)
            # A page of the console (its frame and a heading), not an error's plain text.
            self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, "header nav a.here"), f"{path}: no console page")
            self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, "main h1"), f"{path}: no heading")
            self.shoot(name)

    def test_6_phone_viewport_has_no_horizontal_overflow(self):
        row = self.recording_row()
        pages = ["/live", f"/live/{CAMERA}", "/events", f"/play/{row}", "/status", "/settings", "/settings/cameras",
                 "/settings/schedule", "/settings/mail", "/settings/integration", "/users"]
        browser.set_viewport(self.driver, browser.PHONE)
        problems = []
        for path in pages:
            self.open(path)
            time.sleep(0.5)  # pictures and lists filled in by the page's script
            width = self.driver.execute_script("return document.documentElement.clientWidth")
            overflow, widest = browser.horizontal_overflow(self.driver)
            if width != browser.PHONE[0]:
                problems.append(f"{path}: laid out {width} px wide, not the phone's {browser.PHONE[0]}")
            if overflow:
                problems.append(f"{path}: {overflow} px wider than the phone ({widest})")
            if path in ("/live", "/events"):
                self.shoot("phone" + path.replace("/", "-"))
        self.driver.delete_all_cookies()
        type(self)._user = None
        self.open("/login")
        overflow, widest = browser.horizontal_overflow(self.driver)
        if overflow:
            problems.append(f"/login: {overflow} px wider than the phone ({widest})")
        self.assertEqual(problems, [])

    def test_7_a_viewer_sees_no_admin_buttons(self):
        from selenium.webdriver.common.by import By
        self.log_in(VIEWER)
        self.open(f"/live/{CAMERA}")
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "form[action$='/arm'] button, button.arm, [data-action=arm]"), [])
        self.open("/events")
        self.assertTrue(self.driver.current_url.endswith("/events"), "a viewer may read the events")
