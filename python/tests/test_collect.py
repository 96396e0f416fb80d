"""collect() gives the tool's `collect --format json` records, record for record."""

import json

import pytest

import qelchrono
from conftest import json_lines

WINDOWS = [
    # (collect() arguments, the tool's arguments)
    ({}, []),
    ({"start": "2s", "duration": "6s"}, ["--start", "2s", "--duration", "6s"]),
    ({"start": qelchrono.Time.from_frames(300, 25), "duration": -8}, ["--start", "300f25", "--duration=-8s"]),
    ({"options": "base-markers,nested-markers,ignore-mask,normalize-reversed,dag"},
     ["--options", "base-markers,nested-markers,ignore-mask,normalize-reversed,dag"]),
    ({"options": qelchrono.COLLECT_DEFAULT_OPTIONS | qelchrono.COLLECT_NORMALIZE_REVERSED, "start": 5},
     ["--options", "0x2F", "--start", "5"]),
]


@pytest.mark.parametrize("arguments, tool_arguments", WINDOWS)
def test_collect_equals_tool_json(sample, tool, arguments, tool_arguments):
    expected = json_lines(tool("collect", sample, "--format", "json", *tool_arguments))
    records = qelchrono.open(sample).collect(**arguments)
    assert [record.to_dict() for record in records] == expected
    assert len(expected) > 0


def test_records_carry_json_keys_as_attributes(sample):
    records = qelchrono.open(sample).collect()
    marker = next(record for record in records if record.form == "MarkerReportback")
    assert marker.to_dict()["clippedStart"] == marker.clippedStart
    assert isinstance(marker.cuePoints, list)
    with pytest.raises(AttributeError):
        marker.noSuchKey
    with pytest.raises(AttributeError):
        marker.name = "changed"
    # to_dict() is a copy: changing it leaves the record as it was.
    marker.to_dict()["cuePoints"].append(["k", "v"])
    assert ["k", "v"] not in marker.cuePoints


def test_records_are_values_not_sequences(sample):
    first, again = qelchrono.open(sample).collect(), qelchrono.open(sample).collect()
    assert first == again and [hash(r) for r in first] == [hash(r) for r in again]
    assert len(set(first)) == len({r.to_json() for r in first})
    record = first[-1]
    for use in (len, list, lambda r: r[0], lambda r: "name" in r, lambda r: r < r):
        with pytest.raises(TypeError):
            use(record)
    with pytest.raises(TypeError):
        qelchrono.Record()
    assert set(qelchrono._core.RECORD_KEYS) <= set(dir(record))
    # Lists are read as new lists of the json record's shape: changing one
    # changes no record.
    assert record.cuePoints == record.to_dict()["cuePoints"] and record.keywords == record.to_dict()["keywords"]
    record.cuePoints.append(["k", "v"])
    assert all(["k", "v"] not in r.cuePoints for r in first)


def test_types_keep_only_markers_of_those_types(sample):
    document = qelchrono.open(sample)
    everything = document.collect()
    comments = document.collect(types=["Comment"])
    kept_markers = [r for r in comments if r.form == "MarkerReportback"]
    assert kept_markers and all((r.markerType or r.trackType) == "Comment" for r in kept_markers)
    # Document and ingredient reports are not markers: all stay.
    reports = [r for r in everything if r.form != "MarkerReportback"]
    assert [r for r in comments if r.form != "MarkerReportback"] == reports
    assert [r for r in document.collect(types=[]) if r.form == "MarkerReportback"] == []
    if qelchrono._core.HAVE_OTIO_EXPORT:
        def otio_markers(types):
            timeline = json.loads(document.collect(types=types).to_otio_json())
            return [m["name"] for m in timeline["tracks"].get("markers", [])]
        assert otio_markers(None) and otio_markers([]) == []
        assert sorted(otio_markers(["Comment"])) == sorted(r.name for r in kept_markers)


@pytest.mark.parametrize("arguments, tool_arguments", WINDOWS[:3])
def test_otio_json_equals_tool_otio(sample, tool, arguments, tool_arguments):
    records = qelchrono.open(sample).collect(**arguments)
    if not qelchrono._core.HAVE_OTIO_EXPORT:
        with pytest.raises(NotImplementedError):
            records.to_otio_json()
        return
    text = records.to_otio_json()
    assert text == tool("collect", sample, "--format", "otio", *tool_arguments)
    assert json.loads(text)["OTIO_SCHEMA"].startswith("Timeline")


def test_to_otio_needs_opentimelineio(sample):
    records = qelchrono.open(sample).collect()
    try:
        import opentimelineio
    except ImportError:
        with pytest.raises(ImportError, match="opentimelineio"):
            records.to_otio()
        return
    timeline = records.to_otio()
    assert isinstance(timeline, opentimelineio.schema.Timeline)
