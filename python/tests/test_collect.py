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


def test_otio_json_is_the_library_export(sample):
    records = qelchrono.open(sample).collect()
    if not qelchrono._core.HAVE_OTIO_EXPORT:
        with pytest.raises(NotImplementedError):
            records.to_otio_json()
        return
    document = json.loads(records.to_otio_json())
    if document == {}:
        pytest.skip("the library's OpenTimelineIO export writes no timeline yet")
    assert document["OTIO_SCHEMA"].startswith("Timeline")
    markers = [m for track in document["tracks"]["children"] for m in track.get("markers", [])]
    markers += document["tracks"].get("markers", [])
    assert len(markers) == len([r for r in records if r.form == "MarkerReportback"])


def test_to_otio_needs_opentimelineio(sample):
    records = qelchrono.open(sample).collect()
    try:
        import opentimelineio
    except ImportError:
        with pytest.raises(ImportError, match="opentimelineio"):
            records.to_otio()
        return
    if json.loads(records.to_otio_json()) == {}:
        pytest.skip("the library's OpenTimelineIO export writes no timeline yet")
    timeline = records.to_otio()
    assert isinstance(timeline, opentimelineio.schema.Timeline)
