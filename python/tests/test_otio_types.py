"""--types keeps the same markers in every form collect writes: the records,
and the editorial exports as OpenTimelineIO and its adapters read them."""

import xml.etree.ElementTree as ElementTree

import pytest

from conftest import json_lines


def otio_marker_names(text, adapter):
    otio = pytest.importorskip("opentimelineio", reason="needs OpenTimelineIO (../shared/otio/build.sh)")
    timeline = otio.adapters.read_from_string(text, adapter)
    names = []

    def walk(item):
        names.extend(marker.name for marker in getattr(item, "markers", []))
        if isinstance(item, (otio.schema.Stack, otio.schema.Track)):
            for child in item:
                walk(child)

    walk(timeline.tracks)
    return sorted(names)


def fcpxml_marker_names(text):
    root = ElementTree.fromstring(text)
    return sorted(element.get("value") for element in root.iter() if element.tag in ("marker", "chapter-marker"))


@pytest.mark.parametrize("types", ["Chapter", "chapter", "Comment,Chapter"])
def test_types_keep_the_same_markers_in_every_format(sample, tool, types):
    records = json_lines(tool("collect", sample, "--format", "json", "--types", types))
    expected = sorted(r["name"] for r in records if r["form"] == "MarkerReportback")
    assert expected and len(expected) < len(
        [r for r in json_lines(tool("collect", sample, "--format", "json")) if r["form"] == "MarkerReportback"])
    assert otio_marker_names(tool("collect", sample, "--format", "otio", "--types", types), "otio_json") == expected
    assert otio_marker_names(tool("collect", sample, "--format", "edl", "--types", types), "cmx_3600") == expected
    assert fcpxml_marker_names(tool("collect", sample, "--format", "fcpxml", "--types", types)) == expected
