#!/usr/bin/python3
"""An independent browser-extension client of the channel, for the tests.

It speaks the wire protocol from scratch (SRP-6a over the RFC 5054 4096-bit
group with SHA-1, AES-256-GCM under SHA-512 of the session key) and talks only
to 127.0.0.1. Each scenario exits 0 when everything it saw was as expected;
a failed check exits 1 with the reason on standard error.

  extension_client.py PORT pair ID PIN          pairs, exchanges encrypted messages, prints the long-term key
  extension_client.py PORT reconnect ID KEY     pairs again with the long-term key
  extension_client.py PORT unpair ID PIN        pairs, then waits until the pairing is removed
  extension_client.py PORT wrongpin ID PIN      pairs with a PIN the user did not type
  extension_client.py PORT wrongkey ID KEY      reconnects with a wrong long-term key
  extension_client.py PORT unpaired             asks without pairing
  extension_client.py PORT otheruser            expects to be turned away as another user
  extension_client.py PORT fragments            sends one message in three fragments
  extension_client.py PORT old KEY IV           speaks the old protocol
  extension_client.py PORT autofill ID PIN      pairs, asks for a stored login, saves a new one and fills it;
                                                prints the decrypted answers as one JSON line
  extension_client.py PORT heldsave ID PIN      pairs, has the program locked, hands over a login that
                                                is offered after the unlock; prints the last answer
  extension_client.py PORT deep ID KEY          messages nested too deeply, plain and sealed: each closes its
                                                connection, and a new paired connection is served after them
  extension_client.py PORT olddeep ID KEY OLDKEY OLDIV
                                                an old extension's message 300,000 levels deep, without an
                                                Origin header: it closes its connection, paired ones go on
  extension_client.py PORT hostile ID KEY PER_USER TOTAL IDLE LIFE
                                                floods of connections (of another user too when run as root),
                                                an idle peer, a slow sender, a peer that trickles messages past
                                                its time to pair, an oversized message and a peer that does
                                                not read, while a paired connection is served
  extension_client.py PORT removal MODE PIN     two pairings, three live connections and one reconnecting, then
                                                one is removed ("one"), all are ("all") or the browser is ("browser")
  extension_client.py PORT pinflood             asks for the PIN page again and again
  extension_client.py PORT unlockrequest        asks for the unlock window (the program is closed)
  extension_client.py PORT blocker COUNT        sends COUNT messages that go unanswered (run as the web filter)
  extension_client.py PORT notes ID PIN         pairs, then asks for every page of the assistant: the lists, the
                                                generator, a password change, a shortcut fill, the save and update
                                                offers, and while the program is locked a list and a save
"""
import hashlib
import json
import os
import select
import socket
import sys
import threading
import time

import websocket
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

N = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C"
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A92108011A723C12A787E6D7"
    "88719A10BDBA5B2699C327186AF4E23C1A946834B6150BDA2583E9CA2AD44CE8DBBBC2DB04DE8EF92E8EFC141FBECAA6"
    "287C59474E6BC05D99B2964FA090C3A2233BA186515BE7ED1F612970CEE2D7AFB81BDD762170481CD0069127D5B05AA9"
    "93B4EA988D8FDDC186FFB7DC90A6C08F4DF435C934063199FFFFFFFFFFFFFFFF", 16)
G, L = 5, 512
ORIGIN = "chrome-extension://bjnhaekcgplomdfaihpkcnebgjdlaofm"


def H(*parts):
    return hashlib.sha1(b"".join(parts)).digest()


def mb(n):
    return n.to_bytes((n.bit_length() + 7) // 8, "big")


def pad(n):
    return n.to_bytes(L, "big")


def ib(b):
    return int.from_bytes(b, "big")


K_MULT = ib(H(mb(N), pad(G)))


def dump(obj):
    return json.dumps(obj, separators=(",", ":"), sort_keys=True)


def plain(command, payload):
    return dump({"command": command, "encrypted": False, "payload": payload})


def fail(reason):
    sys.stderr.write(reason + "\n")
    sys.exit(1)


def expect(condition, reason):
    if not condition:
        fail(reason)


class Session:
    def __init__(self, K):
        digest = hashlib.sha512(mb(K)).digest()
        self.key, self.nonce = digest[:32], digest[32:44]

    def seal(self, command, payload):
        return self.seal_text(command, dump(payload))

    def seal_text(self, command, text):
        adata = os.urandom(16)
        sealed = AESGCM(self.key).encrypt(self.nonce, text.encode(), adata)
        return dump({"adata": adata.hex(), "command": command, "encrypted": True, "payload": sealed.hex()})

    def unseal(self, message):
        expect(message.get("encrypted") is True, "not encrypted: %s" % message.get("command"))
        data = AESGCM(self.key).decrypt(self.nonce, bytes.fromhex(message["payload"]), bytes.fromhex(message["adata"]))
        return json.loads(data)


def connect(port, origin=ORIGIN, sockopt=()):
    """A connection with its greeting read; without an Origin header when origin is None."""
    ws = websocket.create_connection("ws://127.0.0.1:%d/" % port, origin=origin, suppress_origin=origin is None,
                                     subprotocols=["default"], timeout=20, sockopt=sockopt)
    raw = ws.recv()
    hello = json.loads(raw)
    expect(hello["command"] == "greetings", "no greeting first")
    expect(raw == dump(hello) and raw.startswith('{"command":"greetings","encrypted":false,"payload":{'),
           "greeting not compact with sorted keys: " + raw)
    return ws


def receive(ws, timeout=20):
    ws.settimeout(timeout)
    return json.loads(ws.recv())


def nothing_within(ws, seconds):
    ws.settimeout(seconds)
    try:
        data = ws.recv()
    except websocket.WebSocketTimeoutException:
        return True
    fail("unexpected answer: %s" % data)


def srp(ws, ident, secret, first):
    a = ib(os.urandom(32))
    A = pow(G, a, N)
    ws.send(plain(first, {"A": format(A, "X"), "id": ident}))
    message = receive(ws)
    if message["command"] != "srp_step2":
        return None, message
    s_text = message["payload"]["s"]
    B, s = int(message["payload"]["B"], 16), int(s_text, 16)
    x = ib(H(mb(s), H(ident.encode() + b":" + secret.encode())))
    u = ib(H(pad(A), pad(B)))
    K = ib(H(mb(pow((B - K_MULT * pow(G, x, N)) % N, a + u * x, N))))
    M1 = ib(H(mb(A), mb(B), mb(K)))
    ws.send(plain("srp_step3", {"M1": format(M1, "x")}))
    message = receive(ws)
    if message["command"] != "srp_step4":
        return None, message
    expect(int(message["payload"]["M2"], 16) == ib(H(mb(A), mb(M1), mb(K))), "server proof M2 is wrong")
    ws.send(plain("srp_success", {}))
    return (Session(K), s_text), receive(ws)


def exchange(ws, session):
    """One encrypted request and its answer, then the refusals of a paired connection."""
    ws.send(session.seal("echo_request", {"uuid": "q1", "tabID": 3, "text": "hello"}))
    answer = receive(ws)
    expect(answer["command"] == "echo_request_result", "unexpected answer %s" % answer["command"])
    payload = session.unseal(answer)
    expect(payload == {"echo": {"tabID": 3, "text": "hello", "uuid": "q1"}, "tabID": 3, "uuid": "q1"},
           "echo payload: %s" % payload)
    # A reply bigger than one frame arrives as one message of several frames.
    ws.send(session.seal("echo_request", {"text": "x" * 100000}))
    frame = ws.recv_frame()
    expect(frame.opcode == websocket.ABNF.OPCODE_TEXT and frame.fin == 0 and len(frame.data) == 65536,
           "first frame of a large reply: fin=%d len=%d" % (frame.fin, len(frame.data)))
    data = frame.data
    while True:
        frame = ws.recv_frame()
        expect(frame.opcode == websocket.ABNF.OPCODE_CONT, "continuation expected")
        data += frame.data
        if frame.fin:
            break
    expect(session.unseal(json.loads(data))["echo"]["text"] == "x" * 100000, "large echo differs")
    ws.send(plain("kelvra_browser_action_click", {}))
    expect(receive(ws) == {"command": "use_srp", "encrypted": False, "payload": {}}, "plain message not refused")
    sealed = json.loads(session.seal("echo_request", {"text": "tampered"}))
    sealed["payload"] = ("0" if sealed["payload"][0] != "0" else "1") + sealed["payload"][1:]
    ws.send(dump(sealed))
    expect(receive(ws)["command"] == "decryption_failed", "tampered message not refused")


def scenario_pair(port, ident, pin):
    ws = connect(port)
    ws.send(plain("kelvra_browser_action_click", {}))
    expect(receive(ws) == {"command": "srp_start", "encrypted": False, "payload": {}}, "no srp_start")
    result, message = srp(ws, ident, pin, "srp_step1")
    expect(result is not None, "pairing stopped at %s" % message["command"])
    session, salt = result
    expect(len(salt) == 64 and salt == salt.lower(), "PIN salt is not 64 lower-case digits: " + salt)
    expect(message["command"] == "srp_success_configured", "unexpected %s" % message["command"])
    configured = session.unseal(message)
    expect(configured["id"] == ident and len(configured["key"]) == 64 and configured["key"] == configured["key"].lower(),
           "configured payload: %s" % sorted(configured))
    exchange(ws, session)
    print(configured["key"])
    ws.close()


def scenario_unpair(port, ident, pin):
    ws = connect(port)
    result, message = srp(ws, ident, pin, "srp_step1")
    expect(result is not None and message["command"] == "srp_success_configured", "pairing failed")
    ws.send(result[0].seal("wait_for_unpair", {}))
    expect(receive(ws) == {"command": "disconnect", "encrypted": False, "payload": {}}, "no disconnect on unpair")
    try:
        data = ws.recv()
        expect(not data, "answer after the disconnect: %s" % data)
    except websocket.WebSocketConnectionClosedException:
        pass


def scenario_reconnect(port, ident, key):
    ws = connect(port)
    result, message = srp(ws, ident, key, "srp_paired")
    expect(result is not None, "reconnection stopped at %s" % message["command"])
    session, salt = result
    expect(salt == salt.upper(), "stored salt is not upper-case: " + salt)
    expect(message == {"command": "srp_success_confirmed", "encrypted": False, "payload": {}},
           "unexpected %s" % message)
    exchange(ws, session)
    ws.close()


def scenario_wrongpin(port, ident, pin, first="srp_step1"):
    ws = connect(port)
    result, message = srp(ws, ident, pin, first)
    expect(result is None and message == {"command": "srp_step3_fail", "encrypted": False, "payload": {}},
           "a wrong PIN was not refused: %s" % message)
    # The session ends: the server closes the connection.
    ws.settimeout(10)
    try:
        ws.send(plain("srp_success", {}))
        data = ws.recv()
        expect(not data, "answer after a wrong proof: %s" % data)
    except (websocket.WebSocketConnectionClosedException, ConnectionError, BrokenPipeError):
        pass


def scenario_wrongkey(port, ident, key):
    scenario_wrongpin(port, ident, key, "srp_paired")


def scenario_unpaired(port):
    ws = connect(port)
    stranger = Session(ib(os.urandom(20)))
    ws.send(stranger.seal("echo_request", {"uuid": "q9"}))
    nothing_within(ws, 1.5)
    ws.send(plain("srp_success", {}))
    expect(receive(ws) == {"command": "srp_fail", "encrypted": False, "payload": {}}, "srp_success without a proof")
    ws.send(plain("srp_step3", {"M1": "ABCD"}))
    expect(receive(ws) == {"command": "srp_step3_fail", "encrypted": False, "payload": {}}, "proof without exchange")
    ws.close()


def scenario_otheruser(port):
    ws = connect(port)
    ws.send(plain("srp_step1", {"A": "05", "id": "intruder"}))
    first = receive(ws)
    expect(first["command"] == "different_user" and set(first["payload"]) == {"port", "server_port"}
           and first["payload"]["server_port"] == port, "unexpected %s" % first)
    expect(ws.recv() == "disconnect", "bare disconnect text expected")
    expect(receive(ws) == {"command": "disconnect", "encrypted": False, "payload": {}}, "disconnect command expected")
    try:
        data = ws.recv()
        expect(not data, "answer after the disconnect: %s" % data)
    except websocket.WebSocketConnectionClosedException:
        pass


def scenario_fragments(port):
    ws = connect(port)
    text = plain("kelvra_browser_action_click", {}).encode()
    parts = [text[:10], text[10:30], text[30:]]
    ws.send_frame(websocket.ABNF.create_frame(parts[0], websocket.ABNF.OPCODE_TEXT, fin=0))
    ws.send_frame(websocket.ABNF.create_frame(parts[1], websocket.ABNF.OPCODE_CONT, fin=0))
    ws.send_frame(websocket.ABNF.create_frame(parts[2], websocket.ABNF.OPCODE_CONT, fin=1))
    expect(receive(ws) == {"command": "srp_start", "encrypted": False, "payload": {}}, "fragments not joined")
    nothing_within(ws, 0.5)
    ws.close()


def old_sealed(key, iv, text):
    """An old extension's message: the text under the old protocol's key, in base64."""
    from cryptography.hazmat.primitives import padding
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    import base64

    padder = padding.PKCS7(128).padder()
    data = padder.update(text.encode()) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key.encode()), modes.CBC(iv.encode())).encryptor()
    return base64.b64encode(encryptor.update(data) + encryptor.finalize()).decode()


def scenario_old(port, key, iv):
    def sealed(obj):
        return old_sealed(key, iv, dump(obj))

    ws = connect(port)
    ws.send(sealed({"type": "connected"}))
    ws.settimeout(20)
    answer = ws.recv()
    expect(answer == '["configure",["appVersion","6.0.0","error",["code",0,"string","Unknow error"]]]',
           "configure text expected: " + answer)
    ws.send(sealed({"type": "something"}))
    ws.send("bm90IHNlYWxlZA==")
    nothing_within(ws, 1.0)
    ws.close()


def request(ws, session, command, payload, answer):
    ws.send(session.seal(command, payload))
    message = receive(ws)
    expect(message["command"] == answer, "%s answered by %s" % (command, message["command"]))
    return session.unseal(message)


def scenario_autofill(port, ident, pin):
    ws = connect(port)
    result, message = srp(ws, ident, pin, "srp_step1")
    expect(result is not None and message["command"] == "srp_success_configured", "pairing failed")
    session = result[0]
    seen = {}
    # The toolbar click on a page of the stored login's site; the user picks the login in the assistant.
    seen["fill"] = request(ws, session, "kelvra_browser_action_click",
                           {"url": "https://www.example.com/login", "uuid": "q1", "tabID": 3}, "fill_item")
    login = {"type": "update_login", "url": "https://example.com/login",
             "secure_data": {"username": "alice", "password": "s3cret"}}
    seen["stored"] = request(ws, session, "check_duplicate", login, "check_duplicate_result")
    capture = {"type": "update_login", "url": "https://shop.example.org/signin",
               "secure_data": {"username": "bob", "password": "n3w-Secret"},
               "webform": [{"location": "https://shop.example.org/signin",
                            "fields": [{"kelvraType": "username", "htmlValue": "bob", "htmlID": "user"},
                                       {"kelvraType": "password", "htmlValue": "n3w-Secret", "htmlID": "pw"}]}]}
    seen["before"] = request(ws, session, "check_duplicate", capture, "check_duplicate_result")
    # The captured login goes to the assistant, whose save page stores it.
    ws.send(session.seal("save_item", capture))
    after = {}
    for _ in range(40):
        after = request(ws, session, "check_duplicate", capture, "check_duplicate_result")
        if after.get("exists_status") == 2:
            break
        time.sleep(0.25)
    seen["after"] = after
    # The shortcut fills the new login at once: it is the only one of its site.
    seen["shortcut"] = request(ws, session, "shortcut_pressed",
                               {"isLogin": True, "url": "https://shop.example.org/cart"}, "fill_item")
    # A page of another site is not filled by the shortcut: the assistant is asked instead.
    ws.send(session.seal("shortcut_pressed", {"isLogin": True, "url": "https://elsewhere.example.net/"}))
    nothing_within(ws, 1.0)
    print(dump(seen))
    ws.close()


def scenario_heldsave(port, ident, pin):
    ws = connect(port)
    result, message = srp(ws, ident, pin, "srp_step1")
    expect(result is not None and message["command"] == "srp_success_configured", "pairing failed")
    session = result[0]
    # The test's assistant locks the program when it is shown this page.
    ws.send(session.seal("kelvra_browser_action_click", {"url": "https://lock.test/"}))
    time.sleep(1.0)
    capture = {"type": "update_login", "url": "https://held.example.org/",
               "secure_data": {"username": "dave", "password": "Held-pw1"},
               "webform": [{"location": "https://held.example.org/",
                            "fields": [{"kelvraType": "username", "htmlValue": "dave"},
                                       {"kelvraType": "password", "htmlValue": "Held-pw1"}]}]}
    ws.send(session.seal("save_item", capture))
    answer = {}
    for _ in range(40):
        time.sleep(0.25)
        ws.send(session.seal("check_duplicate", capture))
        message = receive(ws)
        if message.get("command") != "check_duplicate_result":
            continue  # still locked: the bare refusal
        answer = session.unseal(message)
        if answer.get("exists_status") == 2:
            break
    print(dump(answer))
    ws.close()


def scenario_notes(port, ident, pin):
    ws = connect(port)
    result, message = srp(ws, ident, pin, "srp_step1")
    expect(result is not None and message["command"] == "srp_success_configured", "pairing failed")
    session = result[0]
    site = "https://notes.example.net/login"
    account = "https://notes.example.net/account"
    # The test's assistant answers a list of another site by picking the stored login.
    for payload in ({"url": site}, {}, {"url": site, "isCreditcard": True}, {"url": site, "isIdentity": True},
                    {"url": site, "isShowPwdGenerator": True}, {"url": account, "isChangePassword": True},
                    {"url": "https://nothing.example.org/", "isChangePassword": True},
                    {"url": "https://elsewhere.example.org/", "iframeURL": "https://login.elsewhere.example.org/f"}):
        ws.send(session.seal("kelvra_browser_action_click", dict(payload, uuid="n1", tabID=4)))
    # The only login of its site, with a one-time code: filled at once.
    request(ws, session, "shortcut_pressed", {"isLogin": True, "url": site}, "fill_item")
    captures = [{"type": "update_login", "url": site, "secure_data": {"username": "nora", "password": "an0ther"}},
                {"type": "update_login", "url": site, "iframeURL": site,
                 "secure_data": {"username": "olga", "password": "n3w-Secret"},
                 "webform": [{"location": site,
                              "fields": [{"kelvraType": "username", "htmlValue": "olga", "htmlID": "user"},
                                         {"kelvraType": "password", "htmlValue": "n3w-Secret", "htmlID": "pw"}]}]},
                {"type": "update_login", "url": site, "iframeURL": site,
                 "secure_data": {"username": "quinn", "password": "Fresh-pw2"}},
                {"type": "update_password", "url": account,
                 "secure_data": {"item_uuid": "n2", "password": "s3cret", "newPassword": "n3w-s3cret"}}]
    for capture in captures:
        ws.send(session.seal("save_item", capture))
    request(ws, session, "check_duplicate", captures[0], "check_duplicate_result")
    # The test's assistant locks the program when it is shown this page, and unlocks it for a save.
    ws.send(session.seal("kelvra_browser_action_click", {"url": "https://lock.test/"}))
    time.sleep(1.0)
    ws.send(session.seal("kelvra_browser_action_click", {"url": site}))
    ws.send(session.seal("save_item", dict(captures[0], secure_data={"username": "pia", "password": "held-Pw1"})))
    for _ in range(40):
        time.sleep(0.25)
        ws.send(session.seal("check_duplicate", captures[0]))
        if receive(ws).get("command") == "check_duplicate_result":
            break
    else:
        fail("the program stayed locked")
    ws.close()


def closed_within(ws, seconds):
    """True when the program ends the connection within the time; messages before that are skipped."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        ws.settimeout(max(0.1, deadline - time.time()))
        try:
            data = ws.recv()
        except websocket.WebSocketTimeoutException:
            continue
        except (websocket.WebSocketConnectionClosedException, ConnectionError, OSError):
            return True
        if not data:
            return True
    return False


def try_connect(port, **options):
    """The connection with its greeting read, or None when the program refused it."""
    try:
        return connect(port, **options)
    except (websocket.WebSocketException, ConnectionError, OSError, ValueError):
        return None


def served(ws, session, text="still here"):
    ws.send(session.seal("echo_request", {"text": text}))
    answer = receive(ws)
    return answer["command"] == "echo_request_result" and session.unseal(answer)["echo"]["text"] == text


def handled_count(ws, session):
    """How many requests of paired connections the program has handled so far (this one not counted)."""
    ws.send(session.seal("handled_count", {}))
    return session.unseal(receive(ws))["count"]


def reconnect(port, ident, key, sockopt=()):
    ws = connect(port, sockopt=sockopt)
    result, message = srp(ws, ident, key, "srp_paired")
    expect(result is not None and message["command"] == "srp_success_confirmed", "reconnection failed: %s" % message)
    return ws, result[0]


def nested(levels):
    return "[" * levels + "]" * levels


def scenario_deep(port, ident, key):
    # The command entries' bound: 256 levels are taken, 257 are not.
    ws = connect(port)
    ws.send('{"command":"srp_success","encrypted":false,"payload":%s}' % nested(255))
    expect(receive(ws)["command"] == "srp_fail", "256 levels not taken")
    ws.send('{"command":"srp_success","encrypted":false,"payload":%s}' % nested(256))
    expect(closed_within(ws, 10), "257 levels did not close the connection")
    # A paired connection's sealed request, 300,000 levels deep.
    ws, session = reconnect(port, ident, key)
    expect(served(ws, session), "paired connection not served")
    ws.send(session.seal_text("echo_request", '{"tabID":%s,"uuid":"q1"}' % nested(300000)))
    expect(closed_within(ws, 20), "a deep sealed request did not close the connection")
    ws, session = reconnect(port, ident, key)
    expect(served(ws, session), "not served after the deep requests")
    ws.close()


def scenario_olddeep(port, ident, key, old_key, old_iv):
    ws, session = reconnect(port, ident, key)
    expect(served(ws, session), "paired connection not served")
    # What once ended the program: no Origin header, the old extensions' key, 300,000 levels.
    old = connect(port, origin=None)
    old.send(old_sealed(old_key, old_iv, '{"type":"warning","data":%s}' % nested(300000)))
    expect(closed_within(old, 20), "a deep old-protocol message did not close its connection")
    expect(served(ws, session), "the paired connection was not served after the deep message")
    again, again_session = reconnect(port, ident, key)
    expect(served(again, again_session), "a new connection was not served after the deep message")
    ws.close()
    again.close()


def open_flood(port, count):
    held = []
    for _ in range(count):
        ws = try_connect(port)
        if ws is not None:
            held.append(ws)
    return held


def other_user_flood(port, count, report, release):
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)
    held = open_flood(port, count)
    os.write(report, b"%d\n" % len(held))
    os.read(release, 1)
    os._exit(0)


def raw_frame_start(ws, size):
    """Header and mask of a masked text frame of `size` bytes whose payload is sent later."""
    header = bytes([0x81, 0x80 | 126]) + size.to_bytes(2, "big") + b"\0\0\0\0"
    ws.sock.sendall(header)


def socket_closed_within(sock, seconds):
    deadline = time.time() + seconds
    sock.setblocking(False)
    while time.time() < deadline:
        ready, _, _ = select.select([sock], [], [], 0.2)
        if not ready:
            continue
        try:
            data = sock.recv(65536)
        except BlockingIOError:
            continue
        except OSError:
            return True
        if not data:
            return True
    return False


def scenario_hostile(port, ident, key, per_user, total, idle, life):
    per_user, total, idle, life = int(per_user), int(total), float(idle), float(life)
    time.sleep(0.5)  # the pairing run's connection is gone
    ws, session = reconnect(port, ident, key)
    expect(served(ws, session), "paired connection not served")
    start = time.time()

    # Another user fills its share; this user still gets what is left of the total.
    other = 0
    child = None
    if os.getuid() == 0:
        report_r, report_w = os.pipe()
        release_r, release_w = os.pipe()
        child = os.fork()
        if child == 0:
            other_user_flood(port, per_user + 6, report_w, release_r)
        other = int(os.read(report_r, 16))
        expect(other == per_user, "another user held %d connections, not %d" % (other, per_user))
    expect(served(ws, session), "paired connection not served during the other user's flood")
    own = open_flood(port, total + 6)
    expected = min(per_user - 1, total - 1 - other)
    expect(len(own) == expected, "this user got %d more connections, not %d" % (len(own), expected))
    expect(served(ws, session), "paired connection not served during the flood")
    for held in own:
        held.close()
    if child is not None:
        os.write(release_w, b"x")
        os.waitpid(child, 0)
    time.sleep(0.5)

    # An idle peer, a slow sender and an unfinished handshake are closed once the idle time
    # (here also the handshake's time) has passed.
    idler = connect(port)
    slow = connect(port)
    half_open = socket.create_connection(("127.0.0.1", port))
    half_open.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    raw_frame_start(slow, 200)
    began = time.time()
    for _ in range(int(idle * 4) + 8):
        try:
            slow.sock.sendall(b"x")
        except OSError:
            break
        time.sleep(0.25)
        if socket_closed_within(slow.sock, 0.01):
            break
    expect(socket_closed_within(slow.sock, idle + 3), "a slow sender was not closed")
    expect(time.time() - began >= idle - 0.5, "the slow sender was closed before its idle time")
    expect(closed_within(idler, idle + 3), "an idle peer was not closed")
    expect(socket_closed_within(half_open, 3), "an unfinished handshake was not closed")
    expect(served(ws, session), "paired connection not served after the slow peers")

    # A peer that sends well within every idle time is still closed once its time to pair is over.
    trickler = connect(port)
    began, closed = time.time(), False
    while not closed and time.time() - began < life + 3:
        try:
            trickler.sock.sendall(websocket.ABNF.create_frame("x", websocket.ABNF.OPCODE_TEXT).format())
        except OSError:
            closed = True
            break
        closed = socket_closed_within(trickler.sock, idle / 4)
    expect(closed, "a peer trickling messages was not closed")
    expect(time.time() - began >= life - 0.5, "a trickling peer was closed before its time to pair")
    expect(served(ws, session), "paired connection not served after the trickling peer")

    # An unpaired peer's message over the limit ends its connection; one under it does not.
    big = connect(port)
    big.send(plain("srp_success", {"pad": "y" * 60000}))
    expect(receive(big)["command"] == "srp_fail", "a message under the limit was not answered")
    big.send(plain("srp_success", {"pad": "y" * 70000}))
    # At once, well before the idle time would end it.
    expect(closed_within(big, idle / 2), "an oversized message did not close the connection")

    # A paired peer that does not read its replies is not read either, and loses none of them.
    reader, reader_session = reconnect(port, ident, key, ((socket.SOL_SOCKET, socket.SO_RCVBUF, 4096),))
    count, text = 300, "z" * 60000
    frames = [websocket.ABNF.create_frame(reader_session.seal("echo_request", {"text": "%d:%s" % (i, text)}),
                                          websocket.ABNF.OPCODE_TEXT).format() for i in range(count)]
    before = handled_count(ws, session)
    writer = threading.Thread(target=lambda: [reader.sock.sendall(frame) for frame in frames], daemon=True)
    writer.start()
    taken, steady = -1, 0
    while steady < 4:
        time.sleep(0.5)
        now = handled_count(ws, session) - before
        steady = steady + 1 if now == taken else 0
        taken = now
    expect(taken < count // 2, "%d of %d requests were handled while no reply was read" % (taken, count))
    for i in range(count):
        echo = reader_session.unseal(receive(reader))["echo"]["text"]
        expect(echo.split(":", 1)[0] == str(i), "reply %d is %s" % (i, echo[:10]))
    writer.join(10)
    expect(time.time() - start > idle + 1 and served(ws, session), "the paired connection did not stay")
    ws.close()
    reader.close()


def scenario_removal(port, mode, pin):
    a = connect(port)
    (a_session, _), message = srp(a, "rm-a", pin, "srp_step1")
    expect(message["command"] == "srp_success_configured", "pairing failed")
    a_key = a_session.unseal(message)["key"]
    a2, a2_session = reconnect(port, "rm-a", a_key)
    b = connect(port)
    (b_session, _), message = srp(b, "rm-b", pin, "srp_step1")
    expect(message["command"] == "srp_success_configured", "second pairing failed")
    c = connect(port)
    c.send(plain("srp_success", {}))
    expect(receive(c)["command"] == "srp_fail", "unpaired connection not answered")
    # A browser of the first pairing, reconnecting: the program sent its B, the proof is still to come.
    h = connect(port)
    h.send(plain("srp_paired", {"A": format(pow(G, ib(os.urandom(32)), N), "X"), "id": "rm-a"}))
    expect(receive(h)["command"] == "srp_step2", "no exchange for the stored pairing")
    removal = {"one": {"action": "delete_paired_browser", "data": {"username": "rm-a"}},
               "all": {"action": "delete_all_paired_browser", "data": {}},
               "browser": {"action": "delete_failed_browser",
                           "data": {"path": os.path.realpath("/proc/self/exe")}}}[mode]
    b.send(b_session.seal("remove", removal))
    ended = {"one": ["a", "a2", "h"], "all": ["a", "a2", "b", "h"], "browser": ["a", "a2", "b", "c", "h"]}[mode]
    connections = {"a": a, "a2": a2, "b": b, "c": c, "h": h}
    for name in ended:
        expect(receive(connections[name]) == {"command": "disconnect", "encrypted": False, "payload": {}},
               "%s was not told to disconnect" % name)
        expect(closed_within(connections[name], 10), "%s was not closed" % name)
    sessions = {"a": a_session, "a2": a2_session, "b": b_session}
    for name in sorted(set(connections) - set(ended)):
        if name in sessions:
            expect(served(connections[name], sessions[name]), "%s was ended too" % name)
        else:
            c.send(plain("srp_success", {}))
            expect(receive(c)["command"] == "srp_fail", "c was ended too")


def scenario_pinflood(port):
    ws = connect(port)
    answers = []
    for i in range(10):
        ws.send(plain("srp_step1", {"A": "05", "id": "flood-%d" % i}))
        answers.append(receive(ws)["command"])
    expect("srp_fail" in answers, "every PIN request was put to the user: %s" % answers)
    print(" ".join(answers))


def scenario_blocker(port, count):
    ws = connect(port)
    for i in range(int(count)):
        ws.send(plain("srp_step1", {"A": "05", "id": "filter-%d" % i}))
    # Held without an answer, and the connection stays open.
    nothing_within(ws, 1.5)
    ws.send(plain("srp_success", {}))
    nothing_within(ws, 0.5)
    ws.close()


def scenario_unlockrequest(port):
    ws = connect(port)
    ws.send(plain("request_first_unlock", {}))
    nothing_within(ws, 1.5)
    ws.close()


def scenario_webpage(port):
    """A web page open in the user's browser: its origin is no extension's."""
    for command in ("request_first_unlock", "kelvra_browser_action_click"):
        ws = connect(port, origin="https://page.example")
        ws.send(plain(command, {}))
        refused = receive(ws)
        expect(refused["command"] == "browser_not_trusted" and refused["payload"]["code"] == 2
               and refused["payload"]["logs"]["browser"]["origin"] == "https://page.example",
               "a web page was not refused: %s" % refused)
        expect(receive(ws) == {"command": "disconnect", "encrypted": False, "payload": {}}, "no disconnect")
        expect(closed_within(ws, 10), "the web page's connection stayed open")


def main(args):
    port, name, rest = int(args[0]), args[1], args[2:]
    scenarios = {"pair": scenario_pair, "reconnect": scenario_reconnect,
                 "unpair": scenario_unpair, "wrongpin": scenario_wrongpin,
                 "wrongkey": scenario_wrongkey,
                 "unpaired": scenario_unpaired, "otheruser": scenario_otheruser, "fragments": scenario_fragments, "old": scenario_old,
                 "autofill": scenario_autofill, "heldsave": scenario_heldsave, "deep": scenario_deep,
                 "hostile": scenario_hostile, "removal": scenario_removal, "pinflood": scenario_pinflood,
                 "unlockrequest": scenario_unlockrequest, "blocker": scenario_blocker,
                 "olddeep": scenario_olddeep, "webpage": scenario_webpage, "notes": scenario_notes}
    scenarios[name](port, *rest)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
