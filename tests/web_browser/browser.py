"""Debian's Chromium driven headless through its chromedriver, with the station's
self-signed certificate accepted (a test's own station; a user accepts it once)."""
import base64
import shutil

DESKTOP = (1280, 900)
PHONE = (390, 844)


def missing_programs():
    """The programs the browser tests need that are not installed, by their Debian package."""
    wanted = {"chromium": ("chromium",), "chromium-driver": ("chromedriver",)}
    missing = [package for package, programs in wanted.items() if not any(shutil.which(p) for p in programs)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    return missing


def start_browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless=new", "--ignore-certificate-errors", "--no-sandbox", "--disable-dev-shm-usage",
                     "--disable-gpu", "--no-first-run", "--disable-extensions", "--mute-audio",
                     # A recording plays without a click, as a test cannot give one.
                     "--autoplay-policy=no-user-gesture-required",
                     f"--window-size={DESKTOP[0]},{DESKTOP[1]}"):
        options.add_argument(argument)
    # The console's own console messages and failed loads, read by the cases on failure.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.set_page_load_timeout(30)
    return driver


def set_viewport(driver, size):
    """Makes the page's viewport exactly `size` (width, height) in CSS pixels, as a phone's."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": size[0], "height": size[1], "deviceScaleFactor": 1, "mobile": size[0] < 600})


def horizontal_overflow(driver):
    """How many CSS pixels the page is wider than its viewport (0: none), and the widest element."""
    return driver.execute_script("""
        const view = document.documentElement.clientWidth;
        let widest = null, right = view;
        for (const e of document.querySelectorAll('body *')) {
            const r = e.getBoundingClientRect();
            if (r.width > 0 && r.right > right + 0.5) { right = r.right; widest = e; }
        }
        const describe = e => e ? e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') +
            (e.className && typeof e.className === 'string' ? '.' + e.className.trim().split(/\\s+/).join('.') : '') : '';
        return [Math.max(0, document.documentElement.scrollWidth - view), describe(widest)];
    """)


def full_page_screenshot(driver, path):
    """The whole page (not only the viewport) as a PNG at `path`."""
    metrics = driver.execute_cdp_cmd("Page.getLayoutMetrics", {})
    size = metrics.get("cssContentSize") or metrics["contentSize"]
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}})
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))
