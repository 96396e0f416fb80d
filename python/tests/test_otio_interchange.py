"""The editorial exports and imports read by the real OpenTimelineIO (0.17)
and its cmx_3600, fcpx_xml and fcp_xml adapters: every export of the sample
and of compositions with open ends, negative places, a document placed
twice, nested and overlapping clips, speed and reverse reads without error,
with every marker at the collector's time to the frame and every clip at
its place with its speed; OpenTimelineIO's rewrite of each export imports
back with the same times; the imports find the markers OpenTimelineIO finds.
"""

import json
import os
import subprocess
from fractions import Fraction
from pathlib import Path

import pytest

otio = pytest.importorskip("opentimelineio", reason="needs OpenTimelineIO (../shared/otio, built by the test setup)")

import qelchrono  # noqa: E402

TICKS = qelchrono.TICKS_PER_SECOND
SOURCE_DIR = Path(os.environ.get("QELCHRONO_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SAMPLE = SOURCE_DIR / "samples" / "sequence.xmp"
INTERCHANGE = SOURCE_DIR.parent / "shared" / "interchange"

EMPTY = ('<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
         '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" '
         'xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" xmlns:dc="http://purl.org/dc/elements/1.1/" '
         'xmpMM:InstanceID="xmp.iid:{0}" xmpMM:DocumentID="xmp.did:{0}"><dc:title><rdf:Alt>'
         '<rdf:li xml:lang="x-default">{0}</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>'
         '</x:xmpmeta><?xpacket end="w"?>')


def tool(*arguments):
    path = os.environ.get("QELCHRONO_TOOL")
    if not path or not Path(path).exists():
        pytest.skip("QELCHRONO_TOOL does not name the built qelchrono tool")
    result = subprocess.run([path, *map(str, arguments)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


def document(name, markers, rate=25):
    doc = qelchrono.open(EMPTY.format(name).encode())
    doc.set_markers([qelchrono.Marker(n, start=s, duration=d, type=t) for n, s, d, t in markers], rate=rate)
    return doc


def media(name):
    """A child with markers every second from 0 to 29 s (types alternate)."""
    return document(name, [(f"{name}{s}", f"{s}s", "1s" if s % 3 == 0 else 0, "Cue" if s % 2 else "Comment")
                           for s in range(30)])


def compositions(folder):
    """name -> path of an XMP composition."""
    made = {"sample": SAMPLE}

    def save(name, top):
        path = folder / f"{name}.xmp"
        top.save(str(path))
        made[name] = path

    a = media("A")
    top = document("OpenEnds", [("start", "0s", 0, "Chapter"), ("open", "1s", qelchrono.Time.UNSPECIFIED, "Chapter")])
    top.add_ingredient(a, to="2s", from_="4s")  # open on both sides
    save("open-ends", top)

    top = document("Negative", [("t", "1s", 0, "Chapter")])
    top.add_ingredient(a, to=("-2s", "5s"), from_=("10s", "5s"))
    save("negative", top)

    top = document("Twice", [("t", "0s", 0, "Chapter")])
    top.add_ingredient(a, to=("0s", "4s"), from_=("2s", "4s"))
    top.add_ingredient(a, to=("10s", "4s"), from_=("10s", "2s"), reversed=True)
    save("twice", top)

    b = document("B", [("b1", "1s", 0, "Comment")])
    b.add_ingredient(media("C"), to=("18s", "8s"), from_=("0s", "8s"))
    top = document("Nested", [("t", "0s", 0, "Chapter")])
    top.add_ingredient(b, to=("14s", "8s"), from_=("0s", "22s"))  # B's 0..22 s at 2.75x
    top.add_ingredient(b, to=("0s", "8s"), from_=("16s", "8s"))   # B's 16..24 s: C from 18 s
    save("nested", top)

    top = document("Overlap", [("t", "0s", 0, "Chapter")])
    top.add_ingredient(a, to=("0s", "6s"), from_=("0s", "6s"))
    top.add_ingredient(media("D"), to=("4s", "6s"), from_=("1s", "6s"))
    top.add_ingredient(media("E"), to=("5s", "2s"), from_=("3s", "2s"))
    save("overlap", top)

    top = document("Speed", [("t", "0s", 0, "Chapter")])
    top.add_ingredient(a, to=("0s", "5s"), from_=("0s", "10s"))                   # 2x
    top.add_ingredient(media("F"), to=("5s", "4s"), from_=("6s", "4s"), reversed=True)  # reverse
    top.add_ingredient(media("G"), to=("9s", "8s"), from_=("2s", "4s"), reversed=True)  # 0.5x reverse
    save("speed", top)
    return made


@pytest.fixture(scope="module")
def cases(tmp_path_factory):
    return compositions(tmp_path_factory.mktemp("compositions"))


def collected(path):
    """The collector's markers: (name, span start in ticks)."""
    out = []
    for line in tool("collect", path, "--format", "json").splitlines():
        record = json.loads(line)
        if record["form"] != "MarkerReportback":
            continue
        start, duration = record["clippedStart"], record["clippedDuration"]
        if duration < 0 and duration != -(2 ** 63 - 1):
            start += duration
        out.append((record["name"], start))
    return out


def otio_markers(timeline):
    """Every marker of the timeline on its tracks' time: (name, ticks)."""
    stack = timeline.tracks
    found = []
    for holder in [stack] + list(stack.find_children()):
        for marker in getattr(holder, "markers", []):
            marked = marker.marked_range
            if holder is not stack:
                marked = holder.transformed_time_range(marked, stack)
            found.append((marker.name, round(marked.start_time.to_seconds() * TICKS)))
    return found


def timeline_of(result):
    if isinstance(result, otio.schema.Timeline):
        return result
    timelines = [item for item in result.find_children() if isinstance(item, otio.schema.Timeline)] \
        if hasattr(result, "find_children") else []
    if not timelines:
        timelines = [item for item in result if isinstance(item, otio.schema.Timeline)]
    assert timelines, "no timeline"
    return timelines[0]


FORMATS = [
    # tool format, file name, adapter, its arguments, one frame in ticks (0: exact), reads markers on gaps
    ("otio", "x.otio", "otio_json", {}, 0, True),
    ("edl", "x.edl", "cmx_3600", {"rate": 25}, TICKS // 25, True),
    ("fcpxml", "x.fcpxml", "fcpx_xml", {}, TICKS // 25, False),
    ("fcp7", "x.xml", "fcp_xml", {}, TICKS // 25, True),
]


def export(path, format_name, folder, file_name, *extra):
    out = folder / file_name
    out.write_text(tool("collect", path, "--format", format_name, *extra))
    return out


def assert_markers_at_collected_times(found, expected, frame, complete):
    expected_by_name = {}
    for name, ticks in expected:
        expected_by_name.setdefault(name.upper(), []).append(ticks)
    for name, ticks in found:
        candidates = expected_by_name.get(name.upper())
        assert candidates, f"marker {name!r} is no collected marker"
        best = min(candidates, key=lambda t: abs(t - ticks))
        # To the frame: the frame that holds the collected time.
        assert 0 <= best - ticks < max(frame, 1) if frame else best == ticks, (name, ticks, best)
    if complete:
        assert sorted(n.upper() for n, _ in found) == sorted(n.upper() for n, _ in expected)


@pytest.mark.parametrize("format_name,file_name,adapter,arguments,frame,gaps", FORMATS,
                         ids=[f[0] for f in FORMATS])
@pytest.mark.parametrize("case", ["sample", "open-ends", "negative", "twice", "nested", "overlap", "speed"])
def test_exports_read_in_opentimelineio_with_markers_at_collected_times(
        cases, tmp_path, case, format_name, file_name, adapter, arguments, frame, gaps):
    path = cases[case]
    exported = export(path, format_name, tmp_path, file_name)
    timeline = timeline_of(otio.adapters.read_from_file(str(exported), adapter_name=adapter, **arguments))
    # Nothing lasts past the composition: no open end written as a huge length.
    assert timeline.duration().to_seconds() < 3600
    expected = collected(path)
    assert_markers_at_collected_times(otio_markers(timeline), expected, frame, gaps)


# Each case's clips placed in the top document: (place, length, speed; negative backwards), seconds.
TOP_CLIPS = {
    "sample": [(0, 8, -1), (8, 20, 0.5), (28, 20, 1), (36, 6, 1)],
    "open-ends": [(2, 25, 1)],  # open: to the last finite end (A29 at 27 s)
    "negative": [(0, 3, 1)],    # -2 .. 3 s: what lies from 0 on
    "twice": [(0, 4, 1), (10, 4, -0.5)],
    "nested": [(0, 8, 1), (14, 8, 2.75)],
    "overlap": [(0, 6, 1), (4, 6, 1), (5, 2, 1)],
    "speed": [(0, 5, 2), (5, 4, -1), (9, 8, -0.5)],
}


def _speed_of(clip):
    for effect in clip.effects:
        if isinstance(effect, otio.schema.LinearTimeWarp):
            return effect.time_scalar
        if effect.name == "Time Remap":  # fcp_xml keeps the filter's parameters as metadata
            text = json.dumps(otio.core.serialize_json_to_string(effect.metadata))
            values = {}
            for parameter in json.loads(json.loads(text)).get("fcp_xml", {}).get("parameter", []):
                values[parameter.get("parameterid")] = parameter.get("value")
            speed = float(values.get("speed", 100)) / 100
            return -speed if values.get("reverse") == "TRUE" else speed
    return 1.0


def otio_clips(timeline):
    """(name, place s, length s, speed) of every clip, on the tracks' time."""
    stack = timeline.tracks
    out = []
    for clip in stack.find_clips():
        placed = clip.transformed_time_range(clip.trimmed_range(), stack)
        out.append((clip.name, placed.start_time.to_seconds(), placed.duration.to_seconds(), _speed_of(clip)))
    return out


@pytest.mark.parametrize("format_name,file_name,adapter,arguments,frame,gaps", FORMATS,
                         ids=[f[0] for f in FORMATS])
@pytest.mark.parametrize("case", sorted(TOP_CLIPS))
def test_exports_place_every_clip_with_its_speed(cases, tmp_path, case, format_name, file_name, adapter, arguments,
                                                 frame, gaps):
    exported = export(cases[case], format_name, tmp_path, file_name)
    timeline = timeline_of(otio.adapters.read_from_file(str(exported), adapter_name=adapter, **arguments))
    clips = [c for c in otio_clips(timeline) if c[0] not in ("", None) and c[2] > 0]
    tolerance = 1 / 25 + 1e-9
    expected = TOP_CLIPS[case]
    for place, length, speed in expected:
        matches = [c for c in clips if abs(c[1] - place) < tolerance and abs(c[2] - length) < tolerance]
        if format_name == "edl" and not matches:
            continue  # on another EDL track (checked below)
        assert matches, f"no clip at {place}+{length} s in {clips}"
        if adapter != "fcpx_xml":  # fcpx_xml reads no timeMap
            assert any(abs(c[3] - speed) < 1e-6 for c in matches), (place, speed, matches)
    # Nothing runs past the parent clip or the top line; nested clips lie
    # inside a clip of the top document.
    end = max(p + n for p, n, _ in expected)
    for name, place, length, _ in clips:
        assert place >= -1e-9 and place + length <= end + tolerance, (name, place, length)


def test_edl_writes_one_list_per_track_where_clips_overlap(cases, tmp_path):
    seen = []
    for track in (1, 2, 3):
        edl = export(cases["overlap"], "edl", tmp_path, f"t{track}.edl", "--track", track)
        timeline = otio.adapters.read_from_file(str(edl), adapter_name="cmx_3600", rate=25)
        seen += [(round(p, 3), round(n, 3)) for name, p, n, _ in otio_clips(timeline) if n > 0 and name != "BL"]
    assert sorted(set(seen) & {(0, 6), (4, 6), (5, 2)}) == [(0, 6), (4, 6), (5, 2)]
    path = os.environ["QELCHRONO_TOOL"]
    result = subprocess.run([path, "collect", str(cases["overlap"]), "--format", "edl", "--track", "4"],
                            capture_output=True, text=True)
    assert result.returncode == 1 and "3 EDL tracks" in result.stderr


def test_drop_frame_edl_locators_read_in_opentimelineio(cases, tmp_path):
    edl = export(cases["speed"], "edl", tmp_path, "df.edl", "--rate", "30000/1001")
    text = edl.read_text()
    assert "FCM: DROP FRAME" in text and ";" in text.split("\n")[3]
    timeline = otio.adapters.read_from_file(str(edl), adapter_name="cmx_3600", rate=30000 / 1001)
    assert_markers_at_collected_times(otio_markers(timeline), collected(cases["speed"]), TICKS * 1001 // 30000 + 1,
                                      True)


@pytest.mark.parametrize("format_name,file_name,adapter,arguments,frame,gaps", FORMATS,
                         ids=[f[0] for f in FORMATS])
def test_types_are_kept(cases, tmp_path, format_name, file_name, adapter, arguments, frame, gaps):
    exported = export(cases["overlap"], format_name, tmp_path, file_name, "--types", "Cue")
    timeline = timeline_of(otio.adapters.read_from_file(str(exported), adapter_name=adapter, **arguments))
    cues = [(n, t) for n, t in collected(cases["overlap"]) if n[1:].isdigit() and int(n[1:]) % 2 == 1]
    found = otio_markers(timeline)
    assert found
    assert_markers_at_collected_times(found, cues, frame, gaps)


REWRITES = [pytest.param(case, *f, id=f"{case}-{f[0]}",
                         marks=[pytest.mark.xfail(strict=True, reason="cmx_3600's writer puts a 0.5x reversed clip's "
                                                  "source out at in + duration / scalar, before 00:00:00:00")]
                         if (case, f[0]) == ("speed", "edl") else [])
            for case in ("sample", "twice", "speed") for f in FORMATS]


@pytest.mark.parametrize("case,format_name,file_name,adapter,arguments,frame,gaps", REWRITES)
def test_opentimelineio_rewrite_imports_back_with_the_same_times(
        cases, tmp_path, case, format_name, file_name, adapter, arguments, frame, gaps):
    exported = export(cases[case], format_name, tmp_path, file_name)
    timeline = timeline_of(otio.adapters.read_from_file(str(exported), adapter_name=adapter, **arguments))
    rewritten = tmp_path / ("rewritten-" + file_name)
    otio.adapters.write_to_file(timeline, str(rewritten), adapter_name=adapter)
    back = imported(rewritten, tmp_path)
    # What OpenTimelineIO keeps of the markers, at the collector's times.
    assert_markers_at_collected_times(back, collected(cases[case]), frame, gaps)
    assert sorted(n.upper() for n, _ in back) == sorted(n.upper() for n, _ in otio_markers(timeline))


def imported(path, folder, *extra):
    """Our import of an interchange file: (name, start ticks) of each marker."""
    out = folder / "imported.xmp"
    tool("markers", "set", SAMPLE, "--from", path, "-o", out, *extra)
    return [(m["name"], m["startTime"]) for m in map(json.loads, tool("markers", out, "--format", "json").splitlines())
            if "name" in m]
