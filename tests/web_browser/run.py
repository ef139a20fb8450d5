#!/usr/bin/python3
"""The web console in a real browser: one headless station with the demo cameras and one
headless Chromium shared by every case (starting them is most of the time).

  run.py --station build/vigilcore-headless --source . [--screenshots DIR] [unittest arguments]

Exits 77 (a skip to ctest) with the reason when Chromium, its driver or selenium is missing."""
import argparse
import sys
import unittest

import browser
import console_cases

SKIPPED = 77


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--station", required=True, help="the vigilcore-headless program")
    parser.add_argument("--source", required=True, help="the source tree (for scripts/demo-cameras)")
    parser.add_argument("--screenshots", help="folder for a picture of each page")
    options, rest = parser.parse_known_args()
    missing = browser.missing_programs()
    if missing:
        print("SKIPPED: the browser tests need the Debian packages " + ", ".join(missing) +
              " (apt-get install -y chromium chromium-driver python3-selenium)")
        return SKIPPED
    console_cases.configure(options.station, options.source, options.screenshots)
    program = unittest.main(module=console_cases, argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
