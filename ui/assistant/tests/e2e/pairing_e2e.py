#!/usr/bin/python3
"""Pairs a browser-extension client with the assistant under X, the PIN typed
into the assistant's window with xdotool, then asks for the logins of a page
and picks one with a double click. Run under xvfb-run:

  pairing_e2e.py HOST SCREENSHOT_FOLDER CLIENT_FOLDER [save]

Exits 0 when the client paired, the window listed both logins of the page and
the chosen one was filled, and with "save" also when a login captured on
another site was saved from the assistant into the vault; the screenshots stay
in SCREENSHOT_FOLDER.
"""
import json
import queue
import subprocess
import sys
import threading
import time

HOST, SHOTS, CLIENT_DIR = sys.argv[1], sys.argv[2], sys.argv[3]
SAVE = sys.argv[4:5] == ["save"]
sys.path.insert(0, CLIENT_DIR)
import extension_client as ext  # noqa: E402

PIN = "4711"


def fail(reason):
    print("FAIL: " + reason, file=sys.stderr)
    sys.exit(1)


host = subprocess.Popen([HOST, SHOTS], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
lines = queue.Queue()
threading.Thread(target=lambda: [lines.put(l.strip()) for l in host.stdout], daemon=True).start()


def wait_for(prefix, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        try:
            line = lines.get(timeout=0.5)
        except queue.Empty:
            continue
        print("host:", line)
        if line.startswith(prefix):
            return line
    fail("the assistant never reported '%s'" % prefix)


def host_port():
    listening = subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True).stdout
    for line in listening.splitlines():
        if "pid=%d," % host.pid not in line:
            continue
        port = int(line.split()[3].rsplit(":", 1)[1])
        if 10391 <= port <= 10395:
            return port
    return None


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), check=True, capture_output=True, text=True).stdout.strip()


try:
    wait_for("ready")
    # Other programs on this machine may hold the first ports of the range:
    # the client connects to the one this host listens on.
    port = host_port()
    if port is None:
        fail("no listening port")
    ws = ext.connect(port)

    result = {}
    pairing = threading.Thread(target=lambda: result.update(
        zip(("session", "message"), ext.srp(ws, "e2e-extension", PIN, "srp_step1"))))
    pairing.start()

    # This client is not a browser the channel knows: the connection request
    # comes first, in the top-right corner of the 1920 x 1080 screen.
    wait_for("state 1")
    shown = wait_for("visible 1")
    x, y = map(int, shown.split()[2:4])
    if (x, y) != (1550, 10):
        fail("connection request at %d,%d" % (x, y))
    allow = wait_for("item allowButton")
    wait_for("shot")
    window = xdotool("search", "--sync", "--onlyvisible", "--pid", str(host.pid)).splitlines()[0]
    xdotool("windowfocus", "--sync", window)
    xdotool("mousemove", *allow.split()[2:4], "click", "1")

    # Then the PIN page, in the same corner.
    wait_for("state 2")
    digit = wait_for("item digit0")
    wait_for("shot")
    window = xdotool("search", "--sync", "--onlyvisible", "--pid", str(host.pid)).splitlines()[0]
    xdotool("windowfocus", "--sync", window)
    xdotool("mousemove", *digit.split()[2:4], "click", "1")
    xdotool("type", "--delay", "120", PIN)
    pairing.join(30)
    session = result.get("session")
    if not session or result["message"]["command"] != "srp_success_configured":
        fail("pairing failed: %s" % result.get("message"))
    key = session[0].unseal(result["message"]).get("key", "")
    if len(key) != 64:
        fail("no long-term key")
    wait_for("visible 0")

    # A toolbar click on the site of both logins lists them.
    ws.send(session[0].seal("kelvra_browser_action_click",
                            {"url": "https://www.example.com/login", "uuid": "c1", "tabID": 3}))
    listed = wait_for("list 2")
    # The Ready page's shot may come first: click only after the list's own
    # shot, or the double click hides the window before the list is taken.
    while "list2" not in wait_for("shot"):
        pass
    rx, ry = map(int, listed.split()[2:4])
    xdotool("mousemove", str(rx), str(ry))
    xdotool("click", "--repeat", "2", "--delay", "80", "1")
    message = ext.receive(ws)
    if message["command"] != "fill_item":
        fail("double click answered by %s" % message["command"])
    fill = session[0].unseal(message)
    user = fill.get("secure_data", {}).get("username")
    if user not in ("alice", "bob") or fill.get("uuid") != "c1":
        fail("fill of %s" % json.dumps({k: v for k, v in fill.items() if k != "secure_data"}))
    if not SAVE:
        print("paired, listed 2 logins, filled", user)
        ws.close()
        sys.exit(0)
    wait_for("visible 0")

    # A login typed into another site's form is offered for saving; "Save"
    # stores it in the primary vault, which the channel's duplicate check then finds.
    form = {"location": "https://shop.example.org/signin",
            "fields": [{"kelvraType": "username", "htmlName": "user", "htmlValue": "carol"},
                       {"kelvraType": "password", "htmlName": "pass"}]}
    capture = {"type": "update_login", "isManual": True, "url": "https://shop.example.org/signin",
               "webform": [form], "secure_data": {"user_name": "carol", "password": "pw1"}}
    ws.send(session[0].seal("save_item", capture))
    wait_for("state 3")
    # The list's late screenshot may catch the Add page too: click only after
    # the Add page's own screenshot, so that it shows the page and not its hiding.
    while True:
        save = wait_for("item saveButton")
        if "state3" in wait_for("shot"):
            break
    window = xdotool("search", "--sync", "--onlyvisible", "--pid", str(host.pid)).splitlines()[0]
    xdotool("windowfocus", "--sync", window)
    xdotool("mousemove", *save.split()[2:4], "click", "1")
    wait_for("visible 0")
    ws.send(session[0].seal("check_duplicate", capture))
    message = ext.receive(ws)
    answer = session[0].unseal(message) if message.get("encrypted") else message.get("payload", {})
    if answer.get("exists_status") != 2:
        fail("after saving, the duplicate check answered %s" % json.dumps(answer))
    print("paired, listed 2 logins, filled", user, "and saved a new login")
    ws.close()
finally:
    host.stdin.close()
    try:
        host.wait(10)
    except subprocess.TimeoutExpired:
        host.kill()
