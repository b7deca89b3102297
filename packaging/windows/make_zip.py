#!/usr/bin/env python3
"""Makes the Windows zip: FILES in one folder named FOLDER, in the order
given, each with the time EPOCH (seconds since 1970, as SOURCE_DATE_EPOCH),
no owner and no permissions, so that the same files always give the same
bytes.

Usage: make_zip.py ZIP FOLDER EPOCH FILE...
"""
import os
import sys
import time
import zipfile


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    out, folder, epoch, files = argv[1], argv[2], int(argv[3]), argv[4:]
    # A zip holds local times from 1980 on; UTC is what every build agrees on.
    when = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(out + ".part", "w") as archive:
        for path in files:
            entry = zipfile.ZipInfo(folder + "/" + os.path.basename(path), when)
            entry.create_system = 0  # MS-DOS: no Unix owner or mode
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                archive.writestr(entry, data.read(), compresslevel=9)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main(sys.argv)
