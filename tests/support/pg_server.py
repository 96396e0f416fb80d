#!/usr/bin/env python3
"""A throw-away PostgreSQL server for tests, from Debian's postgresql
binaries (/usr/lib/postgresql/*/bin): its own data folder and unix socket
inside DIR, no TCP, stopped by `stop`.

  pg_server.py start DIR      initdb (first time) and start; prints the URI
  pg_server.py stop DIR       stop (fast) and remove the data
  pg_server.py kill DIR       stop at once (-m immediate), as a crash would
  pg_server.py createdb DIR NAME   prints the new database's URI

PostgreSQL refuses to run as root: as root the server runs as `nobody`
(setpriv), DIR made traversable for it. Exit status 77 with one line on
stderr when the binaries are not installed.
"""
import glob
import os
import random
import shutil
import subprocess
import sys
import tempfile


def binaries():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"),
                   key=lambda p: int(p.split("/")[4]) if p.split("/")[4].isdigit() else 0)
    if not found:
        print("needs PostgreSQL's server binaries (Debian: postgresql)", file=sys.stderr)
        sys.exit(77)
    return os.path.dirname(found[-1])


def as_server_user(cmd):
    if os.geteuid() == 0:
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"] + cmd
    return cmd


def paths(root):
    """The server's folder: ROOT/pg, or as root a folder of its own under
    the temporary folder (ROOT/pg.path names it), which nobody can reach
    whatever ROOT's parents allow."""
    root = os.path.abspath(root)
    os.makedirs(root, exist_ok=True)
    base = os.path.join(root, "pg")
    if os.geteuid() == 0:
        pointer = os.path.join(root, "pg.path")
        if not os.path.exists(pointer):
            made = tempfile.mkdtemp(prefix="qelchrono-pg-")
            os.chmod(made, 0o755)
            with open(pointer, "w") as f:
                f.write(made)
        with open(pointer) as f:
            base = os.path.join(f.read().strip(), "pg")
    return base, os.path.join(base, "data"), os.path.join(base, "sock"), os.path.join(base, "port")


def uri(root, database="postgres"):
    _, _, sock, port_file = paths(root)
    with open(port_file) as f:
        port = f.read().strip()
    return f"postgresql://postgres@/{database}?host={sock}&port={port}"


# The server's programs are not ours: a sanitizer runtime preloaded for the
# tests' interpreter is kept away from them.
CLEAN_ENV = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")}


def run(cmd):
    result = subprocess.run(as_server_user(cmd), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            env=CLEAN_ENV)
    if result.returncode != 0:
        print(f"{' '.join(cmd)} failed: {result.stdout[-2000:]}", file=sys.stderr)
        sys.exit(1)


def start(root):
    bindir = binaries()
    base, data, sock, port_file = paths(root)
    if not os.path.exists(data):
        os.makedirs(sock, exist_ok=True)
        if os.geteuid() == 0:
            for path in (base, sock):
                os.chown(path, 65534, 65534)
        with open(port_file, "w") as f:
            f.write(str(random.randint(20000, 60000)))
        run([os.path.join(bindir, "initdb"), "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8",
             "--locale=C", "--no-sync"])
    with open(port_file) as f:
        port = f.read().strip()
    run([os.path.join(bindir, "pg_ctl"), "-D", data, "-l", os.path.join(base, "log"), "-w", "-o",
         f"-p {port} -k {sock} -c listen_addresses= -c fsync=off -c max_connections=50", "start"])
    print(uri(root))


def stop(root, mode, remove=False):
    base, data, _, _ = paths(root)
    if os.path.exists(os.path.join(data, "postmaster.pid")):
        run([os.path.join(binaries(), "pg_ctl"), "-D", data, "-m", mode, "-w", "stop"])
    if remove and os.geteuid() == 0:
        shutil.rmtree(os.path.dirname(base), ignore_errors=True)


def createdb(root, name):
    _, _, sock, port_file = paths(root)
    with open(port_file) as f:
        port = f.read().strip()
    subprocess.run(["psql", "-q", "-h", sock, "-p", port, "-U", "postgres", "-d", "postgres", "-c",
                    f'CREATE DATABASE "{name}"'], check=True, stdout=subprocess.DEVNULL, env=CLEAN_ENV)
    print(uri(root, name))


if __name__ == "__main__":
    command, root = sys.argv[1], sys.argv[2]
    if command == "start":
        start(root)
    elif command == "stop":
        stop(root, "fast", remove=True)
    elif command == "kill":
        stop(root, "immediate")
    elif command == "createdb":
        createdb(root, sys.argv[3])
    else:
        sys.exit(f"unknown command {command}")
