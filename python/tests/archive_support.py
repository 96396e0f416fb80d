"""A small generated archive for the index's Python tests, and the
PostgreSQL server of tests/support/pg_server.py."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import qelchrono

from conftest import SAMPLE, SOURCE_DIR

PG_SERVER = SOURCE_DIR / "tests" / "support" / "pg_server.py"
EMPTY = (b"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         b"xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>")
TYPES = ("Chapter", "Comment", "Cue", "Speech")


def make_archive(root: Path, sidecars: int = 24, compositions: int = 6) -> Path:
    """Sidecars with markers of the four types and compositions (the sample
    with its own markers replaced), in two folders."""
    for i in range(sidecars + compositions):
        composition = i >= sidecars
        document = qelchrono.open(SAMPLE if composition else EMPTY)
        document.set_markers([
            qelchrono.Marker(f"Scene {i}-{j}", start=f"{(i * 7 + j * 13) % 40}s", duration=f"{j % 3}s",
                             type=TYPES[(i + j) % 4], comment=f"note {i}" if j % 2 else "")
            for j in range(1 + i % 4)], rate=25)
        folder = root / ("compositions" if composition else f"sidecars/{i % 3}")
        folder.mkdir(parents=True, exist_ok=True)
        document.save(str(folder / f"f{i}.xmp"))
    return root


def tool_path() -> str:
    path = os.environ.get("QELCHRONO_TOOL")
    if not path or not Path(path).exists():
        pytest.skip("QELCHRONO_TOOL does not name the built qelchrono tool")
    return path


def run_tool(*arguments) -> str:
    result = subprocess.run([tool_path(), *map(str, arguments)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


class PostgresServer:
    """Started in `folder`, stopped by stop()."""

    def __init__(self, folder: Path) -> None:
        if shutil.which("psql") is None:
            pytest.skip("needs psql (Debian: postgresql-client)")
        self.folder = folder
        result = subprocess.run([sys.executable, str(PG_SERVER), "start", str(folder)], capture_output=True, text=True)
        if result.returncode == 77:
            pytest.skip(result.stderr.strip())
        assert result.returncode == 0, result.stderr

    def database(self, name: str) -> str:
        return subprocess.run([sys.executable, str(PG_SERVER), "createdb", str(self.folder), name],
                              capture_output=True, text=True, check=True).stdout.strip()

    def stop(self) -> None:
        subprocess.run([sys.executable, str(PG_SERVER), "stop", str(self.folder)], check=False)
