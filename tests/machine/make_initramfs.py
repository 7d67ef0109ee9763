#!/usr/bin/env python3
"""Packs the test machine's initramfs: an uncompressed newc cpio archive with
the given files, every shared library they need taken from a root directory
(the host's / or another architecture's root), and a /dev/console node, made
without root rights so a plain user can build it.

Usage: make_initramfs.py --root DIR --multiarch TRIPLET --out FILE DEST=SRC...
DEST is the path inside the machine; ELF files among the SRCs get the
libraries they need (other than those given) copied from the root to
/lib/TRIPLET, and their loader to its own path."""
import argparse
import os
import stat
import subprocess
import sys

ELF_MAGIC = b"\x7fELF"


class Archive:
    """Collects entries and writes them as newc, parents before children."""

    def __init__(self):
        self.entries = {}  # path inside -> (mode, data)

    def add_dir(self, path):
        path = path.strip("/")
        while path and path not in self.entries:
            self.entries[path] = (stat.S_IFDIR | 0o755, b"")
            path = os.path.dirname(path)

    def add_data(self, path, data, mode):
        path = path.strip("/")
        self.add_dir(os.path.dirname(path))
        self.entries[path] = (stat.S_IFREG | mode, data)

    def add_char_device(self, path, major, minor):
        path = path.strip("/")
        self.add_dir(os.path.dirname(path))
        self.entries[path] = (stat.S_IFCHR | 0o600, (major, minor))

    def write(self, out):
        ino = 1
        for path in sorted(self.entries, key=lambda p: (p.count("/"), p)):
            mode, data = self.entries[path]
            rdev = data if stat.S_ISCHR(mode) else (0, 0)
            body = b"" if stat.S_ISCHR(mode) else data
            self._entry(out, path, mode, body, ino, rdev)
            ino += 1
        self._entry(out, "TRAILER!!!", 0, b"", 0, (0, 0))

    @staticmethod
    def _entry(out, name, mode, body, ino, rdev):
        name_bytes = name.encode() + b"\0"
        fields = [ino, mode, 0, 0, 1, 0, len(body), 0, 0, rdev[0], rdev[1], len(name_bytes), 0]
        out.write(b"070701" + b"".join(b"%08X" % f for f in fields))
        out.write(name_bytes + b"\0" * (-(110 + len(name_bytes)) % 4))
        out.write(body + b"\0" * (-len(body) % 4))


def in_root(root, path):
    """Resolves path as seen from inside root: absolute links stay inside it."""
    parts = [p for p in path.split("/") if p]
    resolved = ""
    for hop in range(64):
        if not parts:
            return os.path.join(root, resolved.lstrip("/")) if resolved else root
        part = parts.pop(0)
        candidate = resolved + "/" + part
        host = os.path.join(root, candidate.lstrip("/"))
        if os.path.islink(host):
            target = os.readlink(host)
            base = "" if target.startswith("/") else resolved
            parts = [p for p in (base + "/" + target).split("/") if p] + parts
            resolved = ""
        else:
            resolved = candidate
    sys.exit(f"make_initramfs: too many links resolving {path} in {root}")


def elf_facts(path):
    """(needed libraries, loader path) of an ELF file."""
    dynamic = subprocess.run(["readelf", "-dW", path], capture_output=True, text=True, check=True)
    needed = [line.split("[", 1)[1].split("]", 1)[0]
              for line in dynamic.stdout.splitlines() if "(NEEDED)" in line]
    headers = subprocess.run(["readelf", "-lW", path], capture_output=True, text=True, check=True)
    loader = None
    for line in headers.stdout.splitlines():
        if "Requesting program interpreter:" in line:
            loader = line.split(":", 1)[1].strip(" ]")
    return needed, loader


class Packer:
    def __init__(self, args):
        self.archive = Archive()
        self.root = args.root
        self.lib_dest = "/lib/" + args.multiarch
        self.search = list(dict.fromkeys(in_root(self.root, d) for d in (
            f"/lib/{args.multiarch}", f"/usr/lib/{args.multiarch}", "/lib", "/usr/lib",
            "/lib64", "/usr/lib64")))
        # Libraries given as files (the project's own) are not looked up.
        self.done = {os.path.basename(pair.split("=", 1)[0]) for pair in args.files}

    def add_file(self, dest, src):
        with open(src, "rb") as f:
            data = f.read()
        mode = 0o755 if os.stat(src).st_mode & 0o111 else 0o644
        self.archive.add_data(dest, data, mode)
        if data.startswith(ELF_MAGIC):
            self.add_dependencies(src)

    def add_dependencies(self, elf):
        needed, loader = elf_facts(elf)
        if loader and loader not in self.done:
            self.done.add(loader)
            self.add_file(loader, in_root(self.root, loader))
        for name in needed:
            if name in self.done:
                continue
            self.done.add(name)
            found = next((os.path.join(d, name) for d in self.search
                          if os.path.exists(os.path.join(d, name))), None)
            if found is None:
                sys.exit(f"make_initramfs: {name}, needed by {elf}, is not in {self.search}")
            self.add_file(os.path.join(self.lib_dest, name), os.path.realpath(found))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default="/")
    parser.add_argument("--multiarch", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("files", nargs="+", metavar="DEST=SRC")
    args = parser.parse_args()

    packer = Packer(args)
    for pair in args.files:
        dest, src = pair.split("=", 1)
        packer.add_file(dest, src)
    for directory in ("dev", "proc", "sys", "tmp", "root"):
        packer.archive.add_dir(directory)
    packer.archive.add_char_device("dev/console", 5, 1)
    with open(args.out, "wb") as out:
        packer.archive.write(out)


if __name__ == "__main__":
    main()
