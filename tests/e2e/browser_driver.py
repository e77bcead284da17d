#!/usr/bin/python3
# A real browser for the web console's end-to-end tests: Debian's headless Chromium driven by
# chromedriver through python3-selenium. The test sends one JSON request a line on stdin and
# reads one JSON answer a line on stdout, {"ok": true, "value": ...} or {"ok": false, "error":
# "..."}. Requests:
#   {"cmd": "get", "url": URL}                    open a page
#   {"cmd": "url"}                                the address now shown
#   {"cmd": "js", "script": JS, "args": [...]}    the value of a script run in the page
#   {"cmd": "click", "css": SELECTOR}             a real click (a user's gesture)
#   {"cmd": "keys", "css": SELECTOR, "keys": [ITEM, ...]}
#        real key presses into the element; ITEM: {"text": "..."}, {"key": "ENTER"} (a name of
#        selenium's Keys) or {"alt": "j"} (the letter with Alt held)
#   {"cmd": "select", "css": SELECTOR, "value": V}
#   {"cmd": "phone", "width": W, "height": H}     a phone's viewport (device metrics, touch)
#   {"cmd": "cookies"}                            the cookies the browser keeps for the page
#   {"cmd": "screenshot", "path": PNG}            a picture of the window, for a person to look at
#   {"cmd": "quit"}
# Usage: browser_driver.py CHROMIUM CHROMEDRIVER
import json
import os
import shutil
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select


def start(chromium, chromedriver, profile):
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--mute-audio", "--window-size=1280,1000",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    # Chromium's sandbox will not run as root, where CI runs; everywhere else it stays on.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(executable_path=chromedriver), options=options)


def press(driver, element, items):
    actions = ActionChains(driver)
    actions.click(element)
    for item in items:
        if "text" in item:
            actions.send_keys(item["text"])
        elif "key" in item:
            actions.send_keys(getattr(Keys, item["key"]))
        elif "alt" in item:
            actions.key_down(Keys.ALT).send_keys(item["alt"]).key_up(Keys.ALT)
    actions.perform()


def serve(driver):
    for line in sys.stdin:
        request = json.loads(line)
        command = request["cmd"]
        try:
            value = None
            if command == "get":
                driver.get(request["url"])
            elif command == "url":
                value = driver.current_url
            elif command == "js":
                value = driver.execute_script(request["script"], *request.get("args", []))
            elif command == "click":
                driver.find_element(By.CSS_SELECTOR, request["css"]).click()
            elif command == "keys":
                press(driver, driver.find_element(By.CSS_SELECTOR, request["css"]),
                      request["keys"])
            elif command == "select":
                Select(driver.find_element(By.CSS_SELECTOR, request["css"])).select_by_value(
                    request["value"])
            elif command == "phone":
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": request["width"], "height": request["height"],
                    "deviceScaleFactor": 3, "mobile": True})
                driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True})
            elif command == "screenshot":
                value = driver.save_screenshot(request["path"])
            elif command == "cookies":
                value = driver.get_cookies()
            elif command == "quit":
                print(json.dumps({"ok": True, "value": None}), flush=True)
                return
            else:
                raise ValueError("unknown command " + command)
            answer = {"ok": True, "value": value}
        except Exception as error:  # the test reads what went wrong
            answer = {"ok": False, "error": type(error).__name__ + ": " + str(error)}
        print(json.dumps(answer), flush=True)


def main():
    profile = tempfile.mkdtemp(prefix="nimb-chromium-")
    try:
        driver = start(sys.argv[1], sys.argv[2], profile)
    except Exception as error:
        print(json.dumps({"ok": False, "error": "no browser: " + str(error)}), flush=True)
        shutil.rmtree(profile, ignore_errors=True)
        return 1
    print(json.dumps({"ok": True, "value": "ready"}), flush=True)
    try:
        serve(driver)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
