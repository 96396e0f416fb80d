"""qelchrono.index and qelchrono.search: the same index and the same
records as the tool's `index` and `search`, the errors, and the search's
timeline read by OpenTimelineIO."""

import json
import os
import sqlite3
import subprocess
import sys
from pathlib import Path

import pytest

import qelchrono
from archive_support import make_archive, run_tool, tool_path
from conftest import json_lines

OTIO_ENV = Path(os.environ.get("TMPDIR", "/tmp")) / "opentimelineio-0.17.0" / "env.sh"


@pytest.fixture
def archive(tmp_path):
    return make_archive(tmp_path / "archive")


def test_index_and_search_give_what_the_tool_gives(archive, tmp_path):
    db = tmp_path / "index.db"
    summary = qelchrono.index([archive], db, jobs=2)
    assert (summary["added"], summary["changed"], summary["unchanged"], summary["removed"], summary["failed"]) == \
        (30, 0, 0, 0, 0)
    assert qelchrono.index(str(archive), str(db))["unchanged"] == 30
    (archive / "sidecars" / "0" / "f0.xmp").unlink()
    assert qelchrono.index([archive], db)["removed"] == 1

    cases = [
        {}, {"type": "Chapter"}, {"name": "Scene 1*"}, {"file": "*/compositions/*"},
        {"start": "10s", "duration": qelchrono.Time.from_seconds(5)}, {"start": 12},
        {"collected": True}, {"collected": True, "type": "Cue", "start": "5s", "duration": "-5s"},
    ]
    for case in cases:
        arguments = ["search", "--db", db, "--format", "json"]
        for key, value in case.items():
            if key == "collected":
                arguments.append("--collected")
            else:
                text = value if isinstance(value, str) else f"{value.ticks}t" if isinstance(value, qelchrono.Time) \
                    else str(value)
                arguments += [f"--{key}", text]
        records = qelchrono.search(db, **case)
        assert records == json_lines(run_tool(*arguments)), case
        assert case in ({"name": "Scene 1*"},) or records, case
        assert all(next(iter(record)) == "file" for record in records)
    # The records are those of `markers` and `collect` over the same files.
    assert qelchrono.search(db) == json_lines(run_tool("markers", archive, "--format", "json"))
    assert qelchrono.search(db, collected=True) == json_lines(run_tool("collect", archive, "--format", "json"))


def test_errors(archive, tmp_path):
    db = tmp_path / "index.db"
    qelchrono.index([archive], db)
    connection = sqlite3.connect(db)
    connection.execute("UPDATE qelchrono_meta SET value = '7' WHERE key = 'schema_version'")
    connection.commit()
    connection.close()
    with pytest.raises(qelchrono.ArchiveIndexError, match="newer qelchrono .schema version 7"):
        qelchrono.index([archive], db)
    with pytest.raises(qelchrono.ArchiveIndexError, match="newer qelchrono"):
        qelchrono.search(db)
    with pytest.raises(qelchrono.ArchiveIndexError, match="no such file or directory"):
        qelchrono.index([tmp_path / "missing"], tmp_path / "other.db")
    with pytest.raises(qelchrono.ArchiveIndexError, match="no index here"):
        qelchrono.search(tmp_path / "none.db")
    with pytest.raises(ValueError, match="jobs"):
        qelchrono.index([archive], db, jobs=0)
    with pytest.raises(ValueError, match="paths is empty"):
        qelchrono.index([], db)
    with pytest.raises(TypeError, match="name must be a text"):
        qelchrono.search(db, name=3)
    with pytest.raises(ValueError):
        qelchrono.search(db, start="not a time")


def test_search_timeline_reads_in_opentimelineio(archive, tmp_path):
    if not OTIO_ENV.exists():
        pytest.skip(f"needs OpenTimelineIO built by ../shared/otio/build.sh ({OTIO_ENV})")
    db = tmp_path / "index.db"
    qelchrono.index([archive], db)
    hits = qelchrono.search(db, type="Chapter")
    files = sorted({hit["file"] for hit in hits})
    timeline = tmp_path / "hits.otio"
    subprocess.run([tool_path(), "search", "--db", str(db), "--type", "Chapter", "--format", "otio",
                    "-o", str(timeline)], check=True)
    script = (
        "import json, sys, opentimelineio as otio\n"
        "t = otio.adapters.read_from_file(sys.argv[1])\n"
        "clips = list(t.find_clips())\n"
        "print(json.dumps([[c.name, c.media_reference.target_url, len(c.markers),\n"
        "  [m.metadata['qelchrono']['name'] for m in c.markers],\n"
        "  [m.marked_range.start_time.to_seconds() for m in c.markers],\n"
        "  c.range_in_parent().start_time.to_seconds()] for c in clips]))\n")
    result = subprocess.run(["bash", "-c", f'. "{OTIO_ENV}" && "{sys.executable}" -c "$0" "$1"', script,
                             str(timeline)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    clips = json.loads(result.stdout)
    assert [clip[0] for clip in clips] == files
    assert all(clip[1] == "file://" + clip[0] for clip in clips)
    by_file = {f: [h for h in hits if h["file"] == f] for f in files}
    for name, _, count, names, starts, _ in clips:
        assert count == len(by_file[name])
        assert names == [h["name"] for h in by_file[name]]
        assert starts == pytest.approx([h["startTime"] / qelchrono.TICKS_PER_SECOND for h in by_file[name]])
    # One clip after the other.
    places = [clip[5] for clip in clips]
    assert places == sorted(places) and len(set(places)) == len(places)
