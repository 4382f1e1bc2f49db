"""Builds and reads zip archives for the backup tests.

make OUT NAME=VALUE...   VALUE is text, or @PATH for the bytes of a file
list ARCHIVE             entry names, one a line
read ARCHIVE NAME        the entry's bytes
synced OUT HEADER DBPATH a sync file: HEADER padded with zero bytes to 1024, then the file's bytes
"""
import sys
import zipfile


def value_of(text):
    if text.startswith("@"):
        with open(text[1:], "rb") as f:
            return f.read()
    return text.encode()


def main(args):
    command = args[0]
    if command == "make":
        with zipfile.ZipFile(args[1], "w", zipfile.ZIP_DEFLATED) as z:
            for pair in args[2:]:
                name, _, value = pair.partition("=")
                info = zipfile.ZipInfo(name)
                z.writestr(info, value_of(value))
    elif command == "list":
        with zipfile.ZipFile(args[1]) as z:
            for name in z.namelist():
                print(name)
    elif command == "read":
        with zipfile.ZipFile(args[1]) as z:
            sys.stdout.buffer.write(z.read(args[2]))
    elif command == "synced":
        header = args[2].encode()
        with open(args[1], "wb") as out:
            out.write(header + b"\0" * (1024 - len(header)))
            out.write(value_of(args[3]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
