#!/usr/bin/env python3
"""An independent reader and writer of share links and card files, for the tests.

  share_peer.py open-link PASSPHRASE LINK      -> prints the plaintext
  share_peer.py make-link PASSPHRASE ADDRESS   -> reads the plaintext on stdin, prints a link
  share_peer.py open-card PASSPHRASE PATH      -> prints the plaintext of a card file
  share_peer.py make-card PASSPHRASE PATH      -> reads the plaintext on stdin, writes a card file
  share_peer.py make-old-link KEYTEXT -        -> reads a card JSON on stdin, prints an older link

AES-256-GCM: key = SHA-512(passphrase)[0:32], nonce = [32:44], additional data =
the 16 bytes of the tag UUID; the sealed bytes end with the 16-byte GCM tag.
"""
import base64
import hashlib
import json
import os
import sys
import urllib.parse
import uuid

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def keys(passphrase):
    digest = hashlib.sha512(passphrase.encode()).digest()
    return AESGCM(digest[:32]), digest[32:44]


def seal(passphrase, plaintext):
    aead, nonce = keys(passphrase)
    tag = str(uuid.uuid4())
    return aead.encrypt(nonce, plaintext, bytes.fromhex(tag.replace("-", ""))), tag


def unseal(passphrase, sealed, tag):
    aead, nonce = keys(passphrase)
    return aead.decrypt(nonce, sealed, bytes.fromhex(tag.replace("-", "")))


def main():
    command, passphrase, target = sys.argv[1:4]
    if command == "open-link":
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(target).query)
        sys.stdout.buffer.write(unseal(passphrase, base64.b64decode(query["data"][0]), query["tag"][0]))
    elif command == "make-link":
        sealed, tag = seal(passphrase, sys.stdin.buffer.read())
        print(target + "?" + urllib.parse.urlencode({"data": base64.b64encode(sealed).decode(), "tag": tag}))
    elif command == "open-card":
        with open(target) as f:
            card = json.load(f)
        sys.stdout.buffer.write(unseal(passphrase, bytes.fromhex(card["e-data"]), card["e-tag"]))
    elif command == "make-old-link":
        # IV, salt, AES-256-CBC under two PBKDF2-HMAC-SHA-256 rounds of the key text.
        iv, salt = os.urandom(16), os.urandom(16)
        key = hashlib.pbkdf2_hmac("sha256", passphrase.encode(), salt, 2, 32)
        padder = padding.PKCS7(128).padder()
        enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
        data = padder.update(sys.stdin.buffer.read()) + padder.finalize()
        sealed = enc.update(data) + enc.finalize()
        print("kelvra://share?" + urllib.parse.urlencode({"data": base64.b64encode(iv + salt + sealed).decode()}))
    elif command == "make-card":
        sealed, tag = seal(passphrase, sys.stdin.buffer.read())
        with open(target, "w") as f:
            json.dump({"e-data": sealed.hex(), "e-tag": tag}, f, indent=4)
            f.write("\n")


if __name__ == "__main__":
    main()
