"""Builds the ZIP archives that the archive reader's tests open.

Usage: make_zips.py OUTPUT_FOLDER
       make_zips.py package OUT.zip ENTRY=FILE...
Every archive is made with Python's zipfile, so the reader is checked against
an independent writer; a few are patched afterwards where zipfile cannot write
what the test needs (another compression method, a damaged signature).
"""
import os
import struct
import sys
import zipfile

if sys.argv[1] == "package":
    # make_zips.py package OUT.zip ENTRY=FILE...: an update package, deflated.
    with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
        for item in sys.argv[3:]:
            entry, _, source = item.partition("=")
            z.write(source, entry)
    sys.exit(0)

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)

TEXT = b"".join(b"line %05d of the stored entry\n" % i for i in range(400))


def path(name):
    return os.path.join(OUT, name)


def make(name, entries, comment=b"", method=zipfile.ZIP_STORED):
    with zipfile.ZipFile(path(name), "w", method) as z:
        for entry_name, data in entries:
            info = zipfile.ZipInfo(entry_name, date_time=(2020, 1, 2, 3, 4, 6))
            info.compress_type = method
            if entry_name.endswith("/"):
                info.external_attr = 0o40755 << 16 | 0x10
            z.writestr(info, data)
        z.comment = comment
    with open(path(name), "rb") as f:
        return bytearray(f.read())


def patch_method(name, old_data, new_method):
    """Sets the compression method of every header to new_method."""
    data = bytearray(old_data)
    for sig, off in ((b"PK\x03\x04", 8), (b"PK\x01\x02", 10)):
        pos = data.find(sig)
        while pos >= 0:
            struct.pack_into("<H", data, pos + off, new_method)
            pos = data.find(sig, pos + 4)
    with open(path(name), "wb") as f:
        f.write(data)


# Stored and deflated data of the same text.
make("stored.zip", [("readme.txt", TEXT), ("empty.txt", b"")])
make("deflated.zip", [("readme.txt", TEXT), ("bin.dat", bytes(range(256)) * 300)], method=zipfile.ZIP_DEFLATED)

# Names: case, doubled and single backslashes, a drive prefix, a leading "/",
# a folder, and a name that occurs twice.
make("names.zip", [
    ("Folder/Ledgerlift", b"program"),
    ("docs\\\\guide.txt", b"guide"),
    ("docs\\single.txt", b"single"),
    ("C:/temp/drive.txt", b"drive"),
    ("/rooted.txt", b"rooted"),
    ("folder/", b""),
    ("twice.txt", b"first"),
    ("TWICE.txt", b"second"),
])

# End records at awkward places in the searched tail.
make("comment_max.zip", [("a.txt", b"alpha")], comment=b"c" * 65535)
for length in (236, 240):
    make("comment_%d.zip" % length, [("a.txt", b"alpha"), ("b.txt", b"beta")], comment=b"x" * length)

# A comment holding a whole end record of an empty archive: being nearer to the
# end, that copy is the one taken.
fake = b"PK\x05\x06" + bytes(18)
make("comment_record.zip", [("a.txt", b"alpha")], comment=b"note " + fake + b" end")
# A comment ending in bare signature bytes, too close to the end to be a record.
make("comment_tail_signature.zip", [("a.txt", b"alpha")], comment=b"tail PK\x05\x06")

# Methods the reader does not decode.
patch_method("deflate64.zip", make("deflate64.zip", [("a.txt", TEXT)]), 9)
make("bzip2.zip", [("a.txt", TEXT)], method=zipfile.ZIP_BZIP2)

# Damaged archives.
good = make("damaged_base.zip", [("a.txt", b"alpha"), ("b.txt", b"beta")])
os.remove(path("damaged_base.zip"))
central = good.find(b"PK\x01\x02")
bad = bytearray(good)
bad[central + 2] = 0
open(path("bad_central.zip"), "wb").write(bad)
bad = bytearray(good)
bad[good.find(b"PK\x03\x04", 1) + 3] = 9  # the second entry's local header
open(path("bad_local.zip"), "wb").write(bad)
make("empty_archive.zip", [])  # 22 bytes: only an end record

# Deflate data with a corrupted block in the middle.
data = make("bad_deflate.zip", [("a.txt", TEXT)], method=zipfile.ZIP_DEFLATED)
start = data.find(b"PK\x03\x04") + 30 + len("a.txt")
for i in range(start, start + 12):
    data[i] = 0xFF
open(path("bad_deflate.zip"), "wb").write(data)
