"""An OpenTimelineIO adapter for the time-based XMP of media files.

With the ``qelchrono`` package importable, OpenTimelineIO finds this adapter
through the package's entry point (group ``opentimelineio.plugins``) or
through ``OTIO_PLUGIN_MANIFEST_PATH`` naming the package's
``plugin_manifest.json``::

    import opentimelineio as otio
    timeline = otio.adapters.read_from_file("clip.mp4", adapter_name="qelchrono")
    otio.adapters.write_to_file(timeline, "clip.mp4", adapter_name="qelchrono")

Reading gives the composition's timeline from any file the library reads
(an XMP sidecar or any media format it reads; the manifest lists their
suffixes): the same document as
``qelchrono collect FILE --format otio``, every collected marker on the
timeline's tracks stack at its collected time. ``start``, ``duration``,
``options`` and ``types`` are ``Document.collect``'s.

Writing replaces the file's own markers by the timeline's: every marker of
the timeline (of its stack, tracks and items, each mapped onto the
timeline's time with ``transformed_time_range``), except the markers this
adapter read from documents nested in the file (their
``metadata["qelchrono"]`` names another containing document), so that a
read and a write change nothing. A marker keeps its identity, type and
fields from ``metadata["qelchrono"]``; otherwise its type comes from its
colour (the README's table). It goes back to the track it was read from,
at that track's rate (a new marker to the first track of its type), and
one exported without a length because it has no end stays open. ``path`` writes elsewhere (``Document.save``).
"""

from __future__ import annotations

from fractions import Fraction
from typing import Any, Dict, Iterator, List, Optional, Tuple

import opentimelineio as otio  # type: ignore[import]

import qelchrono

_COLOR_TYPES = {
    "RED": "Chapter", "GREEN": "Cue", "BLUE": "Comment", "YELLOW": "Index", "CYAN": "Speech",
    "ORANGE": "Beat", "MAGENTA": "InOut", "PURPLE": "FlashCuePoint", "PINK": "WebLink",
}


def read_from_file(filepath: str, start: Any = 0, duration: Any = None,
                   options: Any = qelchrono.COLLECT_DEFAULT_OPTIONS, types: Optional[List[str]] = None) -> Any:
    document = qelchrono.open(filepath)
    collection = document.collect(start=start, duration=duration, options=options, types=types)
    return otio.adapters.read_from_string(collection.to_otio_json(), "otio_json")


def write_to_file(input_otio: Any, filepath: str, path: Optional[str] = None) -> None:
    document = qelchrono.open(filepath)
    own = document.instance_id
    # A marker read from one of the file's tracks goes back to that track, at
    # its rate (set_markers alone would make one track per type at one rate).
    # A new marker goes to the first track of its type.
    rates = {(track.name, track.type): track.rate for track in document.tracks}
    by_type: Dict[str, Tuple[str, str]] = {}
    for name, kind in rates:
        by_type.setdefault(kind, (name, kind))
    records = []
    for marker, fields in _markers_of(input_otio, own):
        record = marker._to_json()
        key = (str(fields.get("trackName") or ""), str(fields.get("trackType") or ""))
        if key not in rates:
            key = by_type.get(marker.type, key)
        if key in rates:
            rate = rates[key]
            record.update(trackName=key[0], trackType=key[1],
                          trackRate=f"{rate.numerator}/{rate.denominator}" if rate else "")
        records.append(record)
    with qelchrono._PythonWords():
        document._core.set_markers(records, 0, 0, False)
    document.save(path)


def _rate(value: float) -> Fraction:
    # OpenTimelineIO keeps rates as doubles: 30000/1001 comes back exactly.
    rate = Fraction(value).limit_denominator(1001)
    if abs(float(rate) - value) > 1e-9 * value:
        rate = Fraction(value)
    return rate


def _time(rational_time: Any) -> qelchrono.Time:
    rate = _rate(rational_time.rate)
    return qelchrono.Time.from_frames(Fraction(rational_time.value), (rate.numerator, rate.denominator))


def _timelines(item: Any) -> Iterator[Any]:
    if isinstance(item, otio.schema.Timeline):
        yield item
    elif isinstance(item, otio.schema.SerializableCollection):
        for child in item:
            yield from _timelines(child)


def _markers_of(input_otio: Any, own_instance: Optional[str]) -> Iterator[Tuple[qelchrono.Marker, Dict[str, Any]]]:
    for timeline in _timelines(input_otio):
        stack = timeline.tracks
        holders = [stack] + list(stack.find_children())
        for holder in holders:
            for marker in getattr(holder, "markers", []):
                marked = marker.marked_range
                if holder is not stack:
                    marked = holder.transformed_time_range(marked, stack)
                own = marker.metadata.get("qelchrono", {}) if hasattr(marker.metadata, "get") else {}
                own = dict(own) if own else {}
                container = own.get("containingInstanceID")
                if container and own_instance and container != own_instance:
                    continue  # collected from a nested document: not this file's
                yield _marker(marker, marked, own), own


def _marker(marker: Any, marked: Any, own: Dict[str, Any]) -> qelchrono.Marker:
    start = _time(marked.start_time)
    duration = _time(marked.duration)
    # An open marker (no end, or one reaching the end of time: the collected
    # record's duration then runs to it) is exported without a length.
    recorded = own.get("duration")
    if duration.ticks == 0 and isinstance(recorded, int) and recorded > 0 and \
            (recorded == qelchrono.TIME_UNSPECIFIED or int(own.get("startTime") or 0) + recorded == qelchrono.TIME_UNSPECIFIED):
        duration = qelchrono.Time.UNSPECIFIED
    if duration.ticks < 0:
        start, duration = start + duration, qelchrono.Time(-duration.ticks, duration.rate)
    kind = own.get("markerType") or own.get("trackType") or _COLOR_TYPES.get(str(marker.color).upper(), "Comment")
    text = lambda key: str(own.get(key) or "")  # noqa: E731
    cues: List[Tuple[str, str]] = [tuple(pair) for pair in own.get("cuePoints", []) or []]  # type: ignore[misc]
    return qelchrono.Marker(
        name=marker.name, start=start, duration=duration, type=kind,
        comment=getattr(marker, "comment", "") or text("comment"), marker_id=text("markerID"),
        location=text("location"), target=text("target"), cue_point_type=text("cuePointType"),
        speaker=text("speaker"), probability=text("probability"), cue_points=cues)
