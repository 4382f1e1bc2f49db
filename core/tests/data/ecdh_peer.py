#!/usr/bin/env python3
"""Independent peer of the secret channel: reads our PEM public key on stdin,
answers its own PEM public key, then one line with the hex of the sealed argv[1]."""
import hashlib
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

theirs = serialization.load_pem_public_key(sys.stdin.buffer.read())
mine = ec.generate_private_key(ec.SECP256R1())
digest = hashlib.sha512(mine.exchange(ec.ECDH(), theirs)).digest()
sealed = AESGCM(digest[:32]).encrypt(digest[32:44], bytes.fromhex(sys.argv[1]), digest[44:64])
sys.stdout.write(mine.public_key().public_bytes(
    serialization.Encoding.PEM, serialization.PublicFormat.SubjectPublicKeyInfo).decode())
sys.stdout.write(sealed.hex() + "\n")
