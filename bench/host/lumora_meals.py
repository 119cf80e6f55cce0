#!/usr/bin/env python3
"""The desktop program's counterpart of `chromium_ready.mjs --then-meals`: starts lumora through
WebKitWebDriver (the only way to drive its window from outside), waits for the Today page, opens the Meals
page through the navigation bar, waits for its weekly table and one more second, and ends the session, which
quits the program. Run it under peak_memory.py with `--exclude WebKitWebDriver --exclude python3`.

usage: lumora_meals.py LUMORA [program args...]
"""
import json
import socket
import subprocess
import sys
import time
import urllib.request


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def call(port, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=60) as res:
        return json.loads(res.read() or b"{}")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    port = free_port()
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                call(port, "GET", "/status")
                break
            except OSError:
                time.sleep(0.05)
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": sys.argv[1], "args": ["--automation", *sys.argv[2:]]}}}}
        session = call(port, "POST", "/session", caps)["value"]["sessionId"]
        base = f"/session/{session}"

        def until(script):
            for _ in range(1500):
                if call(port, "POST", f"{base}/execute/sync", {"script": script, "args": []})["value"] is True:
                    return
                time.sleep(0.02)
            raise SystemExit(f"never true: {script}")

        until("return !!document.querySelector('[data-testid=checkin-card]');")
        call(port, "POST", f"{base}/execute/sync",
             {"script": "document.querySelector('[data-nav-key=recipe]').click(); return true;", "args": []})
        until("return !!document.querySelector('[data-card=week]');")
        time.sleep(1)
        # Ending the session quits the program (the driver may already report it gone).
        try:
            call(port, "DELETE", base)
        except OSError:
            pass
    finally:
        driver.terminate()
        driver.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
