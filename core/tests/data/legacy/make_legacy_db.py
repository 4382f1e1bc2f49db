#!/usr/bin/env python3
"""Writes a small former-generation database file with the sqlite3 (plain
kind) or sqlcipher (encrypted kind) command-line tool.

Usage: make_legacy_db.py OUT_PATH < description.json

description: {"kind": "plain" | "encrypted", "password": text, "version": n,
  "signature": text (default "TarnovaDb"), "wrong_proof": bool,
  "cards": [{"uuid", "record" (text: the tab-separated record or the card JSON),
             "category", "subtitle", "type", "title", "trashed", "deleted",
             "formfields", "update_time"}],
  "folders": [{"uuid", "title", "icon", "parent", "update_time", "trashed"}],
  "folder_cards": [[folder uuid, card uuid]] or {folder uuid: card uuid}, "favorites": [card uuid],
  "attachments": [{"uuid", "card", "meta", "data_hex", "timestamp"}],
  "history": [{"password", "timestamp", "domain"}]}

Card records are encrypted with the card cipher: AES-CBC, PBKDF2-HMAC-SHA-256
key (version 2: 16 bytes, 2048 rounds; 3-4: 32 bytes, 2048; else 32 bytes, 2)
from the master password (plain kind) or the Identity Hash text (encrypted).
"""
import hashlib
import json
import os
import subprocess
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def card_cipher(password, salt, iv, version):
    length, rounds = (16, 2048) if version == 2 else (32, 2048) if version in (3, 4) else (32, 2)
    key = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, rounds, length)

    def seal(data):
        padder = padding.PKCS7(128).padder()
        enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
        return enc.update(padder.update(data) + padder.finalize()) + enc.finalize()

    return seal


def pairs(links):
    return links.items() if isinstance(links, dict) else links


def q(text):
    return "NULL" if text is None else "'" + str(text).replace("'", "''") + "'"


def blob(data):
    return "X'" + data.hex() + "'"


def main():
    out = sys.argv[1]
    d = json.load(sys.stdin)
    kind, password, version = d["kind"], d["password"], d["version"]
    info = bytes(range(48))
    check, iv, salt = info[:16], info[16:32], info[32:48]
    card_key = "cardkeytextforthefixturefilesonlyabcdefghijk"
    seal = card_cipher(password if kind == "plain" else card_key, salt, iv, version)
    sql = []
    if kind == "encrypted":
        sql += [f"PRAGMA key = {q(password)};", "PRAGMA kdf_iter = '24000';"]
    sig = d.get("signature", "TarnovaDb")
    if kind == "plain":
        proof = hashlib.sha256(seal(check)).digest()
        if d.get("wrong_proof"):
            proof = bytes(32)
        sql += ["CREATE TABLE Identity (ID INTEGER PRIMARY KEY, Version INTEGER, Signature TEXT, Sync_UUID TEXT,"
                " Hash BLOB, Info BLOB);",
                f"INSERT INTO Identity VALUES (1, {version}, {q(sig)}, 'sync', {blob(proof)}, {blob(info)});",
                "CREATE TABLE Cards (ID INTEGER PRIMARY KEY, UUID TEXT, Type TEXT, IconID INTEGER, Title TEXT,"
                " UpdateTime INTEGER, Data BLOB, Trashed INTEGER);",
                # Version 3 files lack the folder icon column that opening them adds.
                "CREATE TABLE Folders (ID INTEGER PRIMARY KEY, Title TEXT, UpdateTime INTEGER, UUID TEXT,"
                " Parent TEXT, Trashed INTEGER" + ("" if version == 3 else ", IconID INTEGER DEFAULT 1008") + ");",
                "CREATE TABLE Folder_Cards (ID INTEGER PRIMARY KEY, UUID TEXT, FolderUUID TEXT, Trashed INTEGER);",
                "CREATE TABLE Favorites (ID INTEGER PRIMARY KEY, CardUUID TEXT, Trashed INTEGER);"]
        for c in d.get("cards", []):
            data = seal(c["record"].encode())
            sql.append(f"INSERT INTO Cards (UUID, Type, IconID, Title, UpdateTime, Data, Trashed) VALUES ("
                       f"{q(c['uuid'])}, {q(c.get('type', ''))}, 1, {q(c.get('title', ''))},"
                       f" {c.get('update_time', 0)}, {blob(data)}, {c.get('trashed', 0)});")
        for f in d.get("folders", []):
            sql.append(f"INSERT INTO Folders (Title, UpdateTime, UUID, Parent, Trashed) VALUES ({q(f['title'])},"
                       f" {f.get('update_time', 0)}, {q(f['uuid'])}, {q(f.get('parent', ''))}, {f.get('trashed', 0)});")
        for folder, card in pairs(d.get("folder_cards", [])):
            sql.append(f"INSERT INTO Folder_Cards (UUID, FolderUUID, Trashed) VALUES ({q(card)}, {q(folder)}, 0);")
        for card in d.get("favorites", []):
            sql.append(f"INSERT INTO Favorites (CardUUID, Trashed) VALUES ({q(card)}, 0);")
    else:
        sql += ["CREATE TABLE Identity (ID INTEGER PRIMARY KEY AUTOINCREMENT CHECK(ID==1), Version INTEGER,"
                " Signature TEXT, Sync_UUID TEXT, Hash TEXT, Info BLOB);",
                f"INSERT INTO Identity VALUES (1, {version}, {q(sig)}, 'sync', {q(card_key)}, {blob(info)});",
                "CREATE TABLE Cards (ID INTEGER PRIMARY KEY AUTOINCREMENT,Title VARCHAR,SubTitle VARCHAR,Type VARCHAR,"
                "Category VARCHAR,IconID INTEGER,CustomIconId VARCHAR,UpdateTime INTEGER, UUID TEXT UNIQUE NOT NULL,"
                " Urls TEXT,FormFields TEXT, Data BLOB, Trashed INTEGER,Deleted INTEGER);",
                "CREATE TABLE Folders (ID INTEGER PRIMARY KEY AUTOINCREMENT,Title VARCHAR,IconID INTEGER,"
                " UpdateTime INTEGER, UUID VARCHAR UNIQUE NOT NULL, Parent VARCHAR, Trashed INTEGER);",
                "CREATE TABLE Folder_Cards (ID INTEGER PRIMARY KEY AUTOINCREMENT,FolderUUID VARCHAR NOT NULL,"
                " CardUUID VARCHAR NOT NULL, UpdateTime INTEGER, Trashed INTEGER);",
                "CREATE TABLE Favorites (ID INTEGER PRIMARY KEY AUTOINCREMENT,CardUUID VARCHAR UNIQUE NOT NULL,"
                "UpdateTime INTEGER, Trashed INTEGER);",
                "CREATE TABLE Attachment (ID INTEGER PRIMARY KEY AUTOINCREMENT,UUID TEXT UNIQUE,CardUUID TEXT,"
                "MetaData TEXT,Data BLOB,Trashed integer,Timestamp integer);",
                "CREATE TABLE Password_History (ID INTEGER PRIMARY KEY AUTOINCREMENT,Password text,"
                "Timestamp INTEGER,Domain text);"]
        for c in d.get("cards", []):
            data = seal(c["record"].encode())
            sql.append(f"INSERT INTO Cards (Title, SubTitle, Type, Category, IconID, UpdateTime, UUID, FormFields,"
                       f" Data, Trashed, Deleted) VALUES ({q(c.get('title', ''))}, {q(c.get('subtitle'))},"
                       f" {q(c.get('type', ''))}, {q(c.get('category', ''))}, 1, {c.get('update_time', 0)},"
                       f" {q(c['uuid'])}, {q(c.get('formfields', ''))}, {blob(data)}, {c.get('trashed', 0)},"
                       f" {c.get('deleted', 0)});")
        for f in d.get("folders", []):
            sql.append(f"INSERT INTO Folders (Title, IconID, UpdateTime, UUID, Parent, Trashed) VALUES ("
                       f"{q(f['title'])}, {f.get('icon', 1008)}, {f.get('update_time', 0)}, {q(f['uuid'])},"
                       f" {q(f.get('parent', ''))}, {f.get('trashed', 0)});")
        for folder, card in pairs(d.get("folder_cards", [])):
            sql.append(f"INSERT INTO Folder_Cards (FolderUUID, CardUUID, UpdateTime, Trashed) VALUES ({q(folder)},"
                       f" {q(card)}, 0, 0);")
        for card in d.get("favorites", []):
            sql.append(f"INSERT INTO Favorites (CardUUID, UpdateTime, Trashed) VALUES ({q(card)}, 0, 0);")
        for a in d.get("attachments", []):
            sql.append(f"INSERT INTO Attachment (UUID, CardUUID, MetaData, Data, Trashed, Timestamp) VALUES ("
                       f"{q(a['uuid'])}, {q(a['card'])}, {q(a['meta'])}, {blob(bytes.fromhex(a['data_hex']))}, 0,"
                       f" {a.get('timestamp', 0)});")
        for h in d.get("history", []):
            sql.append(f"INSERT INTO Password_History (Password, Timestamp, Domain) VALUES ({q(h['password'])},"
                       f" {h['timestamp']}, {q(h.get('domain', ''))});")
    if os.path.exists(out):
        os.remove(out)
    tool = "sqlite3" if kind == "plain" else "sqlcipher"
    subprocess.run([tool, out], input="\n".join(sql) + "\n", text=True, check=True, capture_output=True)


if __name__ == "__main__":
    main()
