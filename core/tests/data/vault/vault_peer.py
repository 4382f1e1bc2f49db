#!/usr/bin/env python3
"""An independent second implementation of the vault's key and record formats,
used by the tests to check the files the core writes (and to make files the
core must read). Standard library and python3-cryptography only."""
import hashlib
import os
import sys


def raw_key(key, salt):
    return "x'" + key.hex() + salt.hex() + "'"


def derive(password, salt, iterations, keyfile=b""):
    return hashlib.pbkdf2_hmac("sha512", password + keyfile, salt, iterations, 32)


def aad(uuid_text):
    return bytes.fromhex(uuid_text.replace("-", ""))[:16]


def main(argv):
    cmd = argv[1]
    if cmd == "rawkey":  # rawkey DB PASSWORD ITERATIONS [KEYFILE]
        with open(argv[2], "rb") as f:
            salt = f.read(16)
        keyfile = b""
        if len(argv) > 5:
            with open(argv[5], "rb") as f:
                keyfile = f.read()
        print(raw_key(derive(argv[3].encode(), salt, int(argv[4]), keyfile), salt))
    elif cmd == "newkey":  # newkey PASSWORD ITERATIONS
        salt = os.urandom(16)
        print(raw_key(derive(argv[2].encode(), salt, int(argv[3])), salt))
    elif cmd == "open":  # open SEALED_HEX KEYBUFFER_HEX UUID -> plain hex
        from cryptography.hazmat.primitives.ciphers.aead import AESGCM
        key = bytes.fromhex(argv[3])
        plain = AESGCM(key[:32]).decrypt(key[32:44], bytes.fromhex(argv[2]), aad(argv[4]))
        print(plain.hex())
    elif cmd == "seal":  # seal PLAIN_TEXT KEYBUFFER_HEX UUID -> sealed hex
        from cryptography.hazmat.primitives.ciphers.aead import AESGCM
        key = bytes.fromhex(argv[3])
        print(AESGCM(key[:32]).encrypt(key[32:44], argv[2].encode(), aad(argv[4])).hex())
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main(sys.argv)
