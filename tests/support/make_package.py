#!/usr/bin/env python3
"""Builds a firmware package for the tests: a gzip-compressed tar file and the digest file beside it.

    make_package.py PACKAGE DIGEST MEMBER...

PACKAGE is written as a gzip-compressed tar; DIGEST gets "<sha256>  <package name>" as sha256sum writes
it ("-" writes none). Each MEMBER is one of
    NAME=TEXT     a file holding TEXT ("\\n" is a line feed), mode 0644
    NAME*=TEXT    the same, mode 0755
    NAME/         a folder
    NAME->TARGET  a symbolic link
NAMEs are stored exactly as given, "../" and leading "/" included, so that bad packages can be made too.
"""
import hashlib
import io
import os
import sys
import tarfile


def add(tar, spec):
    if "->" in spec:
        name, target = spec.split("->", 1)
        info = tarfile.TarInfo(name)
        info.type = tarfile.SYMTYPE
        info.linkname = target
        tar.addfile(info)
    elif "=" in spec:
        name, text = spec.split("=", 1)
        mode = 0o644
        if name.endswith("*"):
            name, mode = name[:-1], 0o755
        data = text.replace("\\n", "\n").encode("latin-1")
        info = tarfile.TarInfo(name)
        info.size = len(data)
        info.mode = mode
        tar.addfile(info, io.BytesIO(data))
    else:
        info = tarfile.TarInfo(spec.rstrip("/"))
        info.type = tarfile.DIRTYPE
        info.mode = 0o755
        tar.addfile(info)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    package, digest, members = argv[0], argv[1], argv[2:]
    with tarfile.open(package, "w:gz", format=tarfile.USTAR_FORMAT) as tar:
        for spec in members:
            add(tar, spec)
    if digest != "-":
        with open(package, "rb") as f:
            value = hashlib.sha256(f.read()).hexdigest()
        with open(digest, "w") as f:
            f.write("%s  %s\n" % (value, os.path.basename(package)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
