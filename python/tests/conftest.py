"""Shared fixtures: the build tree's tool, the bundled sample and ExifTool."""

import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE_DIR = Path(os.environ.get("QELCHRONO_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SAMPLE = SOURCE_DIR / "samples" / "sequence.xmp"


@pytest.fixture(scope="session")
def sample():
    return SAMPLE


@pytest.fixture(scope="session")
def tool():
    """Runs the command-line tool; returns its standard output."""
    path = os.environ.get("QELCHRONO_TOOL")
    if not path or not Path(path).exists():
        pytest.skip("QELCHRONO_TOOL does not name the built qelchrono tool")

    def run(*arguments):
        result = subprocess.run([path, *map(str, arguments)], capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
        return result.stdout

    return run


@pytest.fixture(scope="session")
def exiftool():
    """The XMP of a file as ExifTool reads it (structures kept)."""
    if shutil.which("exiftool") is None:
        pytest.skip("exiftool is not installed")

    def read(path):
        output = subprocess.run(["exiftool", "-j", "-struct", "-XMP:all", str(path)], capture_output=True,
                                text=True, check=True).stdout
        return json.loads(output)[0]

    return read


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]
