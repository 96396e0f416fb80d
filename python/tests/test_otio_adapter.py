"""The package's OpenTimelineIO adapter, found by OpenTimelineIO through the
package's entry point and through OTIO_PLUGIN_MANIFEST_PATH: a media file
and an XMP composition read into a Timeline whose markers equal `collect`'s;
a timeline's markers written back into the file's XMP."""

import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

otio = pytest.importorskip("opentimelineio", reason="needs OpenTimelineIO (../shared/otio, built by the test setup)")

import qelchrono  # noqa: E402

TICKS = qelchrono.TICKS_PER_SECOND
SOURCE_DIR = Path(os.environ.get("QELCHRONO_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SAMPLE = SOURCE_DIR / "samples" / "sequence.xmp"


def tool(*arguments):
    path = os.environ.get("QELCHRONO_TOOL")
    if not path or not Path(path).exists():
        pytest.skip("QELCHRONO_TOOL does not name the built qelchrono tool")
    result = subprocess.run([path, *map(str, arguments)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


def collected(path):
    records = [json.loads(line) for line in tool("collect", path, "--format", "json").splitlines()]
    out = []
    for r in records:
        if r["form"] != "MarkerReportback":
            continue
        start, duration = r["clippedStart"], r["clippedDuration"]
        if duration < 0:
            start += duration
        out.append((r["name"], start))
    return sorted(out)


def timeline_markers(timeline):
    stack = timeline.tracks
    found = []
    for holder in [stack] + list(stack.find_children()):
        for marker in holder.markers:
            marked = marker.marked_range if holder is stack else holder.transformed_time_range(marker.marked_range, stack)
            found.append((marker.name, round(marked.start_time.to_seconds() * TICKS)))
    return sorted(found)


@pytest.fixture
def clip(tmp_path):
    if shutil.which("ffmpeg") is None:
        pytest.skip("needs ffmpeg")
    path = tmp_path / "clip.mp4"
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=3", "-y", path],
                   check=True)
    document = qelchrono.open(str(path))
    document.set_markers([qelchrono.Marker("one", start="1s", type="Chapter"),
                          qelchrono.Marker("two", start="2s", duration="0.4s", type="Cue")], rate=25)
    document.save()
    return path


def test_the_adapter_is_found_by_its_entry_point_and_by_the_manifest_path():
    manifest = Path(qelchrono.__file__).with_name("plugin_manifest.json")
    assert manifest.exists()
    for variables in ({"OTIO_PLUGIN_MANIFEST_PATH": ""}, {"OTIO_DISABLE_ENTRYPOINTS_PLUGINS": "1",
                                                          "OTIO_PLUGIN_MANIFEST_PATH": str(manifest)}):
        environment = dict(os.environ, **variables)
        names = subprocess.run([sys.executable, "-c", "import opentimelineio as otio; "
                                "print(otio.adapters.available_adapter_names())"],
                               capture_output=True, text=True, env=environment, check=True).stdout
        assert "'qelchrono'" in names, variables


@pytest.mark.parametrize("source", ["media", "composition"])
def test_read_gives_the_collected_markers(clip, source):
    path = clip if source == "media" else SAMPLE
    timeline = otio.adapters.read_from_file(str(path), adapter_name="qelchrono")
    assert isinstance(timeline, otio.schema.Timeline)
    assert timeline_markers(timeline) == collected(path)
    if source == "media":
        # Found by the file's suffix as well.
        assert timeline_markers(otio.adapters.read_from_file(str(path))) == collected(path)


# Media of the formats the library reads beside MP4, made by ffmpeg: the
# adapter is chosen by the suffix alone.
SUFFIX_CASES = [
    ("clip.aiff", ["-f", "lavfi", "-i", "sine=duration=1"]),
    ("clip.webp", ["-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1"]),
    ("clip.gif", ["-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1"]),
    ("clip.tiff", ["-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1"]),
]


@pytest.mark.parametrize("name,arguments", SUFFIX_CASES, ids=[case[0] for case in SUFFIX_CASES])
def test_every_writable_format_is_read_by_its_suffix(tmp_path, name, arguments):
    if shutil.which("ffmpeg") is None:
        pytest.skip("needs ffmpeg")
    path = tmp_path / name
    subprocess.run(["ffmpeg", "-v", "error", *arguments, "-y", path], check=True)
    document = qelchrono.open(str(path))
    document.set_markers([qelchrono.Marker("one", start="0.5s", type="Chapter")])
    document.save()
    assert timeline_markers(otio.adapters.read_from_file(str(path))) == collected(path) == [("one", TICKS // 2)]


def test_write_puts_the_timeline_markers_into_the_file(clip, tmp_path):
    timeline = otio.adapters.read_from_file(str(clip), adapter_name="qelchrono")
    timeline.tracks.markers.append(otio.schema.Marker(
        name="added", color=otio.schema.MarkerColor.GREEN,
        marked_range=otio.opentime.TimeRange(otio.opentime.RationalTime(60, 25), otio.opentime.RationalTime(5, 25))))
    otio.adapters.write_to_file(timeline, str(clip), adapter_name="qelchrono")
    markers = {m.name: m for m in qelchrono.open(str(clip)).markers()}
    assert sorted(markers) == ["added", "one", "two"]
    assert markers["added"].start.ticks == 60 * TICKS // 25 and markers["added"].duration.ticks == TICKS // 5
    assert markers["added"].type == "Cue"  # from its colour
    assert markers["two"].type == "Cue" and markers["two"].duration.ticks == TICKS * 2 // 5
    # ffprobe still reads the media.
    if shutil.which("ffprobe"):
        subprocess.run(["ffprobe", "-v", "error", str(clip)], check=True)


EMPTY = ('<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
         '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about=""/>'
         '</rdf:RDF></x:xmpmeta><?xpacket end="w"?>')

# What a read and a write must keep: the tracks' own rates (a 25 fps track
# holding a marker off its frames once came back at the tick rate) and
# markers without an end (once written back with length 0).
KEPT_CASES = [
    ("off-frame time in a 25 fps track", [("one", "1.5s", 0, "Chapter"), ("two", "3s", "2s", "Cue")], 25),
    ("no end", [("open", "1s", qelchrono.Time.UNSPECIFIED, "Chapter"), ("max", "2s", "max", "Cue")], "30000/1001"),
]


@pytest.mark.parametrize("markers,rate", [case[1:] for case in KEPT_CASES], ids=[case[0] for case in KEPT_CASES])
def test_a_read_and_a_write_keep_track_rates_and_open_ends(tmp_path, markers, rate):
    path = tmp_path / "kept.xmp"
    document = qelchrono.open(EMPTY.encode())
    document.set_markers([qelchrono.Marker(n, start=s, duration=d, type=t) for n, s, d, t in markers], rate=None)
    document.save(str(path))
    # The tracks at their rate, as `markers set` rebuilds named tracks.
    rows = path.with_suffix(".json")
    rows.write_text("\n".join(json.dumps({**json.loads(line), "trackRate": str(rate)})
                              for line in tool("markers", path, "--format", "json").splitlines()))
    tool("markers", "set", path, "--from", rows, "--in-place")
    before = (tool("tracks", path), tool("markers", path, "--format", "json"))
    otio.adapters.write_to_file(otio.adapters.read_from_file(str(path), adapter_name="qelchrono"), str(path),
                                adapter_name="qelchrono")
    assert (tool("tracks", path), tool("markers", path, "--format", "json")) == before


def test_a_read_and_a_write_change_no_marker_of_a_composition(tmp_path):
    copy = tmp_path / "sequence.xmp"
    shutil.copy(SAMPLE, copy)
    before = [(m.name, m.start.ticks, m.duration.ticks, m.type, m.marker_id) for m in qelchrono.open(str(copy)).markers()]
    otio.adapters.write_to_file(otio.adapters.read_from_file(str(copy), adapter_name="qelchrono"), str(copy),
                                adapter_name="qelchrono")
    after = [(m.name, m.start.ticks, m.duration.ticks, m.type, m.marker_id) for m in qelchrono.open(str(copy)).markers()]
    assert sorted(after) == sorted(before)
