#!/usr/bin/python3
"""The browser of the assistant journey: the repository's extension client paired with the
running program, then offering a login typed into a site's form and asking for it back.

  assistant_browser.py PROGRAM_PID PIN USER PASSWORD

USER and PASSWORD come hex-encoded (UTF-8), so that spaces and tabs arrive as they are.
Each step prints one line once it is done ("pairing", "paired", "offered", "saved",
"asked", "filled", "asked again"); the test that drives the assistant's window waits for them.
Then each line on standard input is one more step: "list" clicks the toolbar button again
("asked for the list"); "change" asks for the change-password page on the site ("change asked"),
takes the generated password the assistant fills in ("generated HEX", UTF-8), submits it as the
site's changed password ("change captured") and waits until the vault holds it ("updated").
A failed check exits 1 with the reason on standard error.
"""
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../core/tests/extension"))
import extension_client as ext  # noqa: E402

PID, PIN = int(sys.argv[1]), sys.argv[2]
USER, PASSWORD = (bytes.fromhex(value).decode() for value in sys.argv[3:5])
SITE = "https://shop.example.org/signin"


def step(name):
    print(name, flush=True)


def program_port():
    # Other programs may hold the first ports of the range: the one this program listens on.
    for _ in range(100):
        listening = subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True).stdout
        for line in listening.splitlines():
            port = int(line.split()[3].rsplit(":", 1)[1])
            if "pid=%d," % PID in line and 10391 <= port <= 10395:
                return port
        time.sleep(0.2)
    ext.fail("the program listens on no port of the channel")


ws = ext.connect(program_port())
result = {}
pairing = threading.Thread(target=lambda: result.update(
    zip(("session", "message"), ext.srp(ws, "journey-extension", PIN, "srp_step1"))))
pairing.start()
step("pairing")
pairing.join(90)
ext.expect(result.get("session") is not None and result["message"]["command"] == "srp_success_configured",
           "pairing failed: %s" % result.get("message"))
session = result["session"][0]
ext.expect(len(session.unseal(result["message"]).get("key", "")) == 64, "no long-term key")
step("paired")

capture = {"type": "update_login", "isManual": True, "url": SITE,
           "secure_data": {"user_name": USER, "password": PASSWORD},
           "webform": [{"location": SITE,
                        "fields": [{"kelvraType": "username", "htmlName": "user", "htmlValue": USER},
                                   {"kelvraType": "password", "htmlName": "pass"}]}]}
ws.send(session.seal("save_item", capture))
step("offered")
for _ in range(240):
    if ext.request(ws, session, "check_duplicate", capture, "check_duplicate_result").get("exists_status") == 2:
        break
    time.sleep(0.25)
else:
    ext.fail("the offered login was never saved")
step("saved")

# The toolbar button on the site's page: the assistant lists its login, the user picks it.
ws.send(session.seal("kelvra_browser_action_click", {"url": SITE, "uuid": "t1", "tabID": 4}))
step("asked")
message = ext.receive(ws, 90)
ext.expect(message["command"] == "fill_item", "the pick answered with %s" % message["command"])
fill = session.unseal(message)
secure = fill.get("secure_data", {})
ext.expect(fill.get("uuid") == "t1", "filled into another tab: %s" % fill.get("uuid"))
ext.expect(secure.get("user_name") == USER, "filled user name %r" % secure.get("user_name"))
ext.expect(secure.get("password") == PASSWORD, "filled password %r" % secure.get("password"))
step("filled")

# The toolbar button once more; the connection then stays open while the user edits the
# login in the assistant, until the test closes this program's input.
ws.send(session.seal("kelvra_browser_action_click", {"url": SITE, "uuid": "t2", "tabID": 4}))
step("asked again")


def stored(secure):
    for _ in range(240):
        found = ext.request(ws, session, "check_duplicate", {"type": "update_login", "url": SITE,
                                                             "secure_data": secure}, "check_duplicate_result")
        if found.get("exists_status") == 2:
            return True
        time.sleep(0.25)
    return False


def ask_list():
    ws.send(session.seal("kelvra_browser_action_click", {"url": SITE, "uuid": "t3", "tabID": 4}))
    step("asked for the list")


def change_password():
    ws.send(session.seal("kelvra_browser_action_click",
                         {"url": SITE, "uuid": "t4", "tabID": 4, "isChangePassword": True}))
    step("change asked")
    message = ext.receive(ws, 120)
    ext.expect(message["command"] == "generated_password_result", "the change answered with %s" % message["command"])
    answer = session.unseal(message)
    new = answer.get("generated_password")
    ext.expect(isinstance(new, str) and new and new != PASSWORD, "generated password %r" % new)
    ext.expect(answer.get("item_uuid"), "the generated password names no login")
    print("generated " + new.encode().hex(), flush=True)
    # The site's form took the new password; its submission is captured as a changed password.
    change = {"type": "update_password", "url": SITE,
              "secure_data": {"item_uuid": answer["item_uuid"], "vault_uuid": answer.get("vault_uuid"),
                              "user_name": USER, "password": PASSWORD, "newPassword": new}}
    ws.send(session.seal("save_item", change))
    step("change captured")
    ext.expect(stored({"user_name": USER, "password": new}), "the new password was never stored")
    step("updated")


steps = {"list": ask_list, "change": change_password}
for line in sys.stdin:
    steps[line.strip()]()
ws.close()
