#!/usr/bin/env python3
"""Reads every blob archive of a history's "blobs" folder with Python's own ZIP reader.

Each "<id>.zip" must open, pass its CRC check, hold the one entry "o" and hold content whose
SHA-256 is the id. Prints the number of archives read; exits 1 naming the first that fails.
"""
import hashlib
import pathlib
import sys
import zipfile


def main(folder):
    count = 0
    for path in sorted(pathlib.Path(folder).glob("*.zip")):
        try:
            with zipfile.ZipFile(path) as archive:
                if archive.namelist() != ["o"]:
                    raise ValueError(f"entries {archive.namelist()}")
                bad = archive.testzip()
                if bad is not None:
                    raise ValueError(f"bad CRC in {bad}")
                content = archive.read("o")
        except (zipfile.BadZipFile, ValueError, OSError) as error:
            print(f"{path.name}: {error}", file=sys.stderr)
            return 1
        if hashlib.sha256(content).hexdigest() != path.stem:
            print(f"{path.name}: content does not match its id", file=sys.stderr)
            return 1
        count += 1
    print(count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
