"""Whiteouts, in an overlay's upper folder, for every file under /usr of the packages that the
tests need and running the card does not: each goal's packages with all they depend on, the
test goal's less the run goal's and less the system's own (essential, required, important).
Usage: ocultar.py UPPER RUN_PACKAGES_FILE TEST_PACKAGES_FILE; prints the packages hidden."""

import os
import subprocess
import sys


def installed_closure(packages):
    out = subprocess.run(
        ["apt-cache", "depends", "--recurse", "--installed", "--no-recommends",
         "--no-suggests", "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances",
         *packages], capture_output=True, text=True, check=True).stdout
    return {line.split(":")[0] for line in out.splitlines()
            if line and not line.startswith((" ", "<"))}


def system_packages():
    out = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Package} ${Essential} ${Priority}\n"],
        capture_output=True, text=True, check=True).stdout
    return {f[0] for f in (line.split() for line in out.splitlines())
            if "yes" in f[1:] or set(f[1:]) & {"required", "important"}}


def files_of(package):
    out = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True).stdout
    for path in out.splitlines():
        # /lib and /bin are links into /usr: the file's folder is resolved, not the file.
        real = os.path.join(os.path.realpath(os.path.dirname(path)), os.path.basename(path))
        if real.startswith("/usr/") and os.path.lexists(real) and not os.path.isdir(real):
            yield real


def main(upper, run_file, test_file):
    read = lambda f: [p for p in open(f).read().split() if p]
    keep = installed_closure(read(run_file)) | system_packages()
    hidden = sorted(installed_closure(read(test_file)) - keep)
    for package in hidden:
        for path in files_of(package):
            white = os.path.join(upper, os.path.relpath(path, "/usr"))
            os.makedirs(os.path.dirname(white), exist_ok=True)
            if not os.path.lexists(white):
                os.mknod(white, 0o600 | 0o020000, os.makedev(0, 0))
    print(" ".join(hidden))


if __name__ == "__main__":
    main(*sys.argv[1:])
