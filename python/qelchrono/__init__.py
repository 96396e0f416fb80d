"""The time-based XMP metadata of media documents.

A document's XMP holds tracks of markers, the ingredients it was composed
from (each with the stretch taken from it and where that stretch was
placed) and a pantry with the ingredients' own XMP. This package reads,
edits and writes it, and collects every marker of every nested ingredient
onto the document's own time line::

    import qelchrono
    with qelchrono.open("sequence.xmp") as doc:    # a path, a packet or bytes
        for record in doc.collect(start="2s"):
            print(record.clipped_start.seconds, record.name)
        doc.set_markers([qelchrono.Marker("Intro", start="0s", type="Chapter")])
        doc.save("edited.xmp")                     # atomic

Times are :class:`Time` values, counted in ticks (``TICKS_PER_SECOND`` a
second). Wherever a time is asked for, a :class:`Time`, a number of seconds
(``int``, ``fractions.Fraction``, ``decimal.Decimal`` or ``float``) or a time
text as the command-line tool reads it ("123t", "1.5s", "25f25",
"00:01:02:03@25", "max") is accepted. Frame rates are a ``Fraction``, an
``int``, a ``(numerator, denominator)`` pair or a text ("25", "30000/1001",
"29.97").

Errors: :class:`XMPError` for failures of the XMP toolkit (malformed XMP,
a composition too large), ``OSError`` for files, ``TypeError`` for an
argument of the wrong type and ``ValueError`` for a bad value (out of range,
a bad time text, a NUL or a lone surrogate in a text).

Parsing, collecting and saving run without the interpreter lock, so threads
working on documents run in parallel.
"""

from __future__ import annotations

import datetime as _datetime
import decimal as _decimal
import functools as _functools
import json as _json
import numbers as _numbers
import os as _os
import re as _re
import warnings as _warnings
from fractions import Fraction
from typing import Any, Dict, Iterable, List, NamedTuple, Optional, Sequence, Tuple, Union

from . import _core

__all__ = [
    "__version__", "TICKS_PER_SECOND", "TIME_UNSPECIFIED", "XMPError", "Time", "Range", "Marker", "Track", "Ingredient",
    "Record", "Collection", "Document", "MediaClock", "Chapter", "open", "parse_collect_options",
    "COLLECT_BASE_DOCUMENT_REPORT", "COLLECT_COMPONENT_REPORTS", "COLLECT_BASE_DOCUMENT_MARKERS",
    "COLLECT_NESTED_MARKERS", "COLLECT_IGNORE_MASK_MARKERS", "COLLECT_NORMALIZE_REVERSED", "COLLECT_DAG",
    "COLLECT_DEFAULT_OPTIONS",
    "ticks_to_seconds", "external_time_to_ticks", "ticks_to_external_time", "frame_rate_string",
    "parse_frame_rate_string", "part_string", "parse_part", "create_id",
    "index", "search", "ArchiveIndexError",
]

#: The version of the qelchrono library the module runs with ("MAJOR.MINOR.PATCH").
__version__: str = _core.VERSION

#: Ticks in one second.
TICKS_PER_SECOND: int = _core.TICKS_PER_SECOND
#: The unspecified time ("maximum" in XMP): an open end.
TIME_UNSPECIFIED: int = _core.TIME_UNSPECIFIED

_INT64_MIN = -(2**63)
_INT64_MAX = 2**63 - 1

# Collector option bits (combine with |).
COLLECT_BASE_DOCUMENT_REPORT = 0x01  #: one "Base Document" record for the document itself
COLLECT_COMPONENT_REPORTS = 0x02  #: one "ComponentMetadata" record per nested document
COLLECT_BASE_DOCUMENT_MARKERS = 0x04  #: the markers of the document's own tracks
COLLECT_NESTED_MARKERS = 0x08  #: the markers of nested documents
COLLECT_IGNORE_MASK_MARKERS = 0x10  #: collect markers of masked ingredients too
COLLECT_NORMALIZE_REVERSED = 0x20  #: reversed records start at their earlier end
COLLECT_DAG = 0x40  #: walk each nested document once per placement
COLLECT_DEFAULT_OPTIONS = 0x0F


class XMPError(Exception):
    """A failure reported by the XMP toolkit: ``id`` is its numeric error
    code, ``message`` its text."""

    def __init__(self, id: int, message: str) -> None:
        super().__init__(id, message)
        self.id = id
        self.message = message

    def __str__(self) -> str:
        return f"{self.message} (XMP_Error {self.id})"


_core.set_xmp_error_class(XMPError)


# The library's messages serve the command-line tool as well; Python callers
# get them without the tool's option names.
_TOOL_WORDS = (
    (_re.compile(r"--(options|types|rate)\b"), r"\1"),
    (_re.compile(r"with -o OUT\.xmp|\(-o OUT\.xmp\)"), "(a path ending in .xmp)"),
    (_re.compile(r"give its content on standard input \(-\)"), "read it and give open() its bytes"),
)


class _PythonWords:
    """Re-raises a ValueError of the library with Python's words."""

    def __enter__(self) -> None:
        return None

    def __exit__(self, kind: Any, error: Any, traceback: Any) -> bool:
        if kind is not None and issubclass(kind, ValueError):
            text = worded = str(error)
            for pattern, words in _TOOL_WORDS:
                worded = pattern.sub(words, worded)
            if worded != text:
                raise ValueError(worded) from None
        return False


# ---------------------------------------------------------------- arguments

def _int64(name: str, value: Any) -> int:
    if isinstance(value, bool) or not isinstance(value, _numbers.Integral):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    value = int(value)
    if not _INT64_MIN <= value <= _INT64_MAX:
        raise ValueError(f"{name} {value} is outside the 64-bit range of ticks")
    return value


def _text(name: str, value: Any) -> str:
    """A str the library can store whole: valid UTF-8 and free of NUL."""
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    try:
        value.encode("utf-8")
    except UnicodeEncodeError as error:
        raise ValueError(f"{name} is not valid text: {error.reason} at position {error.start}") from None
    if "\0" in value:
        raise ValueError(f"{name} must not contain NUL characters")
    return value


def _bool(name: str, value: Any) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return value


def _rate(name: str, value: Any) -> Tuple[int, int]:
    """(numerator, denominator), both positive 64-bit integers."""
    if isinstance(value, bool) or value is None:
        raise TypeError(f"{name} must be a frame rate (Fraction, int, (num, den) or text), not {value!r}")
    if isinstance(value, str):
        return tuple(_core.parse_rate(_text(name, value)))  # type: ignore[return-value]
    if isinstance(value, float):
        if value != value or value in (float("inf"), float("-inf")):
            raise ValueError(f"{name} must be a finite frame rate")
        # 29.97 means the NTSC rate the tool reads from "29.97" (30000/1001).
        return tuple(_core.parse_rate(repr(value)))  # type: ignore[return-value]
    if isinstance(value, tuple):
        if len(value) != 2:
            raise TypeError(f"{name} as a tuple must be (numerator, denominator)")
        fraction = Fraction(_int64(name, value[0]), 1)
        denominator = _int64(name, value[1])
        if denominator == 0:
            raise ValueError(f"{name} must be positive")
        fraction /= denominator
    elif isinstance(value, _numbers.Rational):
        fraction = Fraction(value.numerator, value.denominator)
    else:
        raise TypeError(f"{name} must be a frame rate (Fraction, int, (num, den) or text), not {type(value).__name__}")
    if fraction <= 0:
        raise ValueError(f"{name} must be positive, not {fraction}")
    if fraction.numerator > _INT64_MAX or fraction.denominator > _INT64_MAX:
        raise ValueError(f"{name} {fraction} does not fit in 64-bit integers")
    return fraction.numerator, fraction.denominator


def _round_half_away(value: Fraction) -> int:
    whole = value.numerator // value.denominator
    remainder = value - whole
    if remainder > Fraction(1, 2) or (remainder == Fraction(1, 2) and value > 0):
        whole += 1
    return whole


def _time(name: str, value: Any, core: Any = None) -> "Time":
    """A Time from what the API takes; a text with a timecode without a rate
    is read at the rates of ``core``'s document when one is given."""
    if isinstance(value, Time):
        return value
    if isinstance(value, str):
        if core is None:
            return Time.parse(_text(name, value))
        ticks, numerator, denominator = core.parse_time(_text(name, value))
        return Time(ticks, (numerator, denominator) if numerator > 0 and denominator > 0 else None)
    if isinstance(value, bool) or value is None:
        raise TypeError(f"{name} must be a Time, seconds or a time text, not {value!r}")
    if isinstance(value, (_numbers.Real, _decimal.Decimal)):
        return Time.from_seconds(value)
    raise TypeError(f"{name} must be a Time, seconds or a time text, not {type(value).__name__}")


# ---------------------------------------------------------------- time

@_functools.total_ordering
class Time:
    """A time, or a duration, in ticks (``TICKS_PER_SECOND`` per second).

    ``Time.UNSPECIFIED`` (``TIME_UNSPECIFIED`` ticks) is the open end of a
    range. A Time made from frames or a timecode remembers that rate
    (``rate``), which is used when it is written into XMP; comparison and
    hashing look at the ticks only.
    """

    __slots__ = ("_ticks", "_rate")
    UNSPECIFIED: "Time"

    def __init__(self, ticks: int = 0, rate: Any = None) -> None:
        self._ticks = _int64("ticks", ticks)
        self._rate = None if rate is None else _rate("rate", rate)

    # -- construction
    @classmethod
    def from_ticks(cls, ticks: int) -> "Time":
        """The time of that many ticks."""
        return cls(ticks)

    @classmethod
    def from_seconds(cls, seconds: Union[int, Fraction, _decimal.Decimal, float]) -> "Time":
        """Seconds, exact for int, Fraction and Decimal; rounded to the
        nearest tick (halves away from zero) when finer than a tick."""
        if isinstance(seconds, bool) or not isinstance(seconds, (_numbers.Real, _decimal.Decimal)):
            raise TypeError(f"seconds must be a number, not {type(seconds).__name__}")
        try:
            exact = Fraction(seconds)
        except (ValueError, OverflowError, _decimal.InvalidOperation):
            raise ValueError(f"seconds must be finite, not {seconds!r}") from None
        return cls(_checked_ticks(_round_half_away(exact * TICKS_PER_SECOND)))

    @classmethod
    def from_frames(cls, frames: Union[int, Fraction], rate: Any) -> "Time":
        """``frames`` frames at ``rate``, rounded to the nearest tick."""
        if isinstance(frames, bool) or not isinstance(frames, _numbers.Rational):
            raise TypeError(f"frames must be an int or a Fraction, not {type(frames).__name__}")
        numerator, denominator = _rate("rate", rate)
        ticks = _round_half_away(Fraction(frames) * denominator * TICKS_PER_SECOND / numerator)
        return cls(_checked_ticks(ticks), (numerator, denominator))

    @classmethod
    def from_timecode(cls, timecode: str, rate: Any) -> "Time":
        """A timecode "HH:MM:SS:FF" at ``rate`` ("HH:MM:SS;FF" drop-frame)."""
        numerator, denominator = _rate("rate", rate)
        return cls.parse(f"{_text('timecode', timecode)}@{numerator}/{denominator}")

    @classmethod
    def parse(cls, text: str) -> "Time":
        """A time text as the command-line tool reads it: "123t" (ticks),
        "1.5s" or "90" (seconds), "25f25" (frames at a rate),
        "00:01:02:03@25" (timecode), "max" (unspecified); "-" in front
        negates. ValueError for anything else."""
        try:
            ticks, numerator, denominator = _core.parse_time(_text("time", text))
        except ValueError as error:
            raise ValueError(f"bad time {text!r}: {error}") from None
        return cls(ticks, (numerator, denominator) if numerator > 0 and denominator > 0 else None)

    # -- views
    @property
    def ticks(self) -> int:
        return self._ticks

    @property
    def seconds(self) -> Fraction:
        """Exact seconds (``Time.UNSPECIFIED`` has none: ValueError)."""
        self._require_specified("seconds")
        return Fraction(self._ticks, TICKS_PER_SECOND)

    @property
    def rate(self) -> Optional[Fraction]:
        """The rate the time was given in, if any."""
        return None if self._rate is None else Fraction(*self._rate)

    @property
    def is_unspecified(self) -> bool:
        return self._ticks == TIME_UNSPECIFIED

    def frames(self, rate: Any = None) -> Fraction:
        """The exact number of frames at ``rate`` (default: the Time's own)."""
        self._require_specified("frames")
        numerator, denominator = self._pick_rate(rate)
        return Fraction(self._ticks * numerator, denominator * TICKS_PER_SECOND)

    def timecode(self, rate: Any = None) -> str:
        """The timecode at ``rate`` (default: the Time's own), rounded to the
        nearest frame, drop-frame for N*30000/1001 rates; without any rate
        "HH:MM:SS.mmm"."""
        self._require_specified("timecode")
        numerator, denominator = self._pick_rate(rate) if (rate is not None or self._rate) else (0, 0)
        return _core.format_timecode(self._ticks, numerator, denominator)

    def _pick_rate(self, rate: Any) -> Tuple[int, int]:
        if rate is not None:
            return _rate("rate", rate)
        if self._rate is None:
            raise ValueError("this Time has no rate of its own: pass one")
        return self._rate

    def _require_specified(self, what: str) -> None:
        if self.is_unspecified:
            raise ValueError(f"the unspecified time has no {what}")

    # -- arithmetic and comparison
    def __add__(self, other: "Time") -> "Time":
        if not isinstance(other, Time):
            return NotImplemented
        return Time(_checked_ticks(self._ticks + other._ticks))

    def __sub__(self, other: "Time") -> "Time":
        if not isinstance(other, Time):
            return NotImplemented
        return Time(_checked_ticks(self._ticks - other._ticks))

    def __neg__(self) -> "Time":
        return Time(_checked_ticks(-self._ticks), self._rate)

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Time) and other._ticks == self._ticks

    def __lt__(self, other: "Time") -> bool:
        if not isinstance(other, Time):
            return NotImplemented
        return self._ticks < other._ticks

    def __hash__(self) -> int:
        return hash(self._ticks)

    def __int__(self) -> int:
        return self._ticks

    def __repr__(self) -> str:
        if self.is_unspecified:
            return "Time.UNSPECIFIED"
        rate = "" if self._rate is None else f", rate=Fraction({self._rate[0]}, {self._rate[1]})"
        return f"Time({self._ticks}{rate})"

    def __str__(self) -> str:
        if self.is_unspecified:
            return "max"
        return f"{self._ticks}t"


def _checked_ticks(ticks: int) -> int:
    if not _INT64_MIN <= ticks <= _INT64_MAX:
        raise ValueError(f"{ticks} ticks is outside the 64-bit range of times")
    return ticks


Time.UNSPECIFIED = Time(TIME_UNSPECIFIED)


class Range(NamedTuple):
    """A stretch of time: ``start`` and ``duration`` (``Time.UNSPECIFIED``:
    open-ended)."""

    start: Time
    duration: Time

    @property
    def end(self) -> Time:
        """start + duration; unspecified for an open range."""
        if self.duration.is_unspecified:
            return Time.UNSPECIFIED
        return self.start + self.duration


def _range(name: str, value: Any, core: Any = None) -> Range:
    """A Range from a Range or (start, duration) pair, a single start (open
    duration) or a "START[+DURATION]" text (timecode without a rate at the
    rates of ``core``'s document)."""
    if isinstance(value, tuple):
        if len(value) != 2:
            raise TypeError(f"{name} must be (start, duration)")
        duration = Time.UNSPECIFIED if value[1] is None else _time(f"{name} duration", value[1], core)
        return Range(_time(f"{name} start", value[0], core), duration)
    if isinstance(value, str):
        text = _text(name, value)
        # "T+DUR": the '+' that follows a time, not a sign at the front.
        plus = text.find("+", 1)
        if plus > 0:
            return Range(_time(name, text[:plus], core), _time(name, text[plus + 1:], core))
        return Range(_time(name, text, core), Time.UNSPECIFIED)
    return Range(_time(name, value, core), Time.UNSPECIFIED)


def _rated(time: Time) -> Tuple[int, int, int]:
    numerator, denominator = time._rate or (1, 1)
    return time.ticks, numerator, denominator


# ---------------------------------------------------------------- markers

_MARKER_FIELDS = (
    ("marker_id", "markerID"), ("name", "name"), ("comment", "comment"), ("type", "type"),
    ("location", "location"), ("target", "target"), ("cue_point_type", "cuePointType"),
    ("speaker", "speaker"), ("probability", "probability"),
)


class Marker:
    """One marker: texts, a start and a duration, cue points as (key, value)
    pairs. A marker without ``marker_id`` gets a new one when written."""

    __slots__ = ("name", "start", "duration", "type", "comment", "marker_id", "location", "target",
                 "cue_point_type", "speaker", "probability", "cue_points")

    def __init__(self, name: str = "", start: Any = 0, duration: Any = 0, type: str = "", comment: str = "",
                 marker_id: str = "", location: str = "", target: str = "", cue_point_type: str = "",
                 speaker: str = "", probability: str = "",
                 cue_points: Iterable[Tuple[str, str]] = ()) -> None:
        self.name = name
        self.start = _time("start", start)
        self.duration = _time("duration", duration)
        self.type = type
        self.comment = comment
        self.marker_id = marker_id
        self.location = location
        self.target = target
        self.cue_point_type = cue_point_type
        self.speaker = speaker
        self.probability = probability
        self.cue_points = [tuple(pair) for pair in cue_points]

    def _to_json(self) -> Dict[str, Any]:
        record: Dict[str, Any] = {}
        for attribute, key in _MARKER_FIELDS:
            record[key] = _text(f"marker {attribute}", getattr(self, attribute))
        start = _time("marker start", self.start)
        duration = _time("marker duration", self.duration)
        if duration.ticks < 0:
            raise ValueError("a marker's duration must not be negative")
        record["startTime"] = start.ticks
        record["duration"] = duration.ticks
        cues = []
        for pair in self.cue_points:
            if not isinstance(pair, (tuple, list)) or len(pair) != 2:
                raise TypeError("each cue point must be a (key, value) pair")
            cues.append([_text("cue point key", pair[0]), _text("cue point value", pair[1])])
        record["cuePoints"] = cues
        return record

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Marker):
            return NotImplemented
        return all(getattr(self, slot) == getattr(other, slot) for slot in self.__slots__)

    def __repr__(self) -> str:
        return (f"Marker(name={self.name!r}, start={self.start!r}, duration={self.duration!r}, "
                f"type={self.type!r}, marker_id={self.marker_id!r})")


# The markers the library reads are made as Marker objects in bulk: the
# texts, Time(ticks) for start and duration, cue points as (key, value)
# tuples, as Marker(...) would hold them.
_core.set_marker_classes(Marker, Time)


def _marker(value: Any) -> Marker:
    if isinstance(value, Marker):
        return value
    if isinstance(value, dict):
        try:
            return Marker(**value)
        except TypeError as error:
            raise TypeError(f"bad marker {value!r}: {error}") from None
    raise TypeError(f"a marker must be a Marker or a dict of its fields, not {type(value).__name__}")


class Track:
    """A track of the document: ``name``, ``type``, frame ``rate`` and its
    ``markers`` in start-time order."""

    __slots__ = ("name", "type", "rate", "markers")

    def __init__(self, name: str, type: str, rate: Fraction, markers: List[Marker]) -> None:
        self.name = name
        self.type = type
        self.rate = rate
        self.markers = markers

    def __repr__(self) -> str:
        return f"Track(name={self.name!r}, type={self.type!r}, rate={self.rate!r}, markers=<{len(self.markers)}>)"


# ---------------------------------------------------------------- ingredients

def _part_range(part: Tuple[str, int, int, int, int, int, int]) -> Range:
    _, start, start_num, start_den, duration, duration_num, duration_den = part
    # 1/1 is the part text's default (whole seconds, or ticks): no rate of its own.
    start_rate = (start_num, start_den) if start_num > 0 and start_den > 0 and start_num != start_den else None
    duration_rate = ((duration_num, duration_den)
                     if duration_num > 0 and duration_den > 0 and duration_num != duration_den else None)
    return Range(Time(start, start_rate), Time(duration, duration_rate))


class Ingredient:
    """One ingredient: the stretch ``from_`` of the document ``instance_id``
    (file ``file_path``) placed at ``to`` in this document, ``reversed``
    when played backwards, ``mask`` when its markers are hidden. ``fields``
    holds every stored member by its XMP name."""

    __slots__ = ("fields", "from_", "to")

    def __init__(self, fields: Dict[str, str], from_: Range, to: Range) -> None:
        self.fields = fields
        self.from_ = from_
        self.to = to

    @property
    def instance_id(self) -> str:
        """xmpMM:InstanceID of the document used (its pantry entry's key)."""
        return self.fields["instanceID"]

    @property
    def document_id(self) -> str:
        return self.fields["documentID"]

    @property
    def file_path(self) -> str:
        """The file the ingredient was taken from ("" when unknown)."""
        return self.fields["filePath"]

    @property
    def part_mapping(self) -> str:
        """How time maps: "linear", "linear-reversed" (or "" for linear)."""
        return self.fields["partMapping"]

    @property
    def reversed(self) -> bool:
        """True when the stretch plays backwards."""
        return self.fields["partMapping"] == "linear-reversed"

    @property
    def mask(self) -> bool:
        """True when the ingredient's markers are hidden from collect()."""
        return self.fields["maskMarkers"] == "All"

    def __repr__(self) -> str:
        return (f"Ingredient(instance_id={self.instance_id!r}, from_={self.from_!r}, to={self.to!r}, "
                f"reversed={self.reversed}, mask={self.mask}, file_path={self.file_path!r})")


# ---------------------------------------------------------------- collecting

try:
    from _collections import _tuplegetter
except ImportError:  # another interpreter than CPython
    def _tuplegetter(index: int, doc: str) -> Any:
        return property(lambda record: tuple.__getitem__(record, index), doc=doc)

_RECORD_KEYS: Tuple[str, ...] = _core.RECORD_KEYS
_SOURCE = len(_RECORD_KEYS)  # the items after the fields: the collection's records, the record's index


def _no_sequence(self: Any, *args: Any) -> Any:
    raise TypeError(f"'{type(self).__name__}' object is not a sequence")


class Record(tuple):
    """One collected record.

    Its attributes are the keys of the tool's ``collect --format json``
    record (``form``, ``name``, ``startTime``, ``clippedStart``,
    ``cuePoints`` ...), times as tick integers, and the same fields under
    snake_case names with :class:`Time` values, as :class:`Marker` has
    them: ``start_time`` (at the marker's own rate), ``clipped_start`` and
    ``clipped_duration`` (on the collecting document's time line),
    ``range`` and ``clipped`` (:class:`Range` of start and duration, before
    and after clipping; ``duration`` is the tick integer, one word in both
    forms), ``marker_id``, ``containing_instance_id``,
    ``component_instance_id``, ``track_name``, ``track_type``,
    ``marker_type``, ``part_mapping``, ``cue_point_type``, ``cue_points``
    ((key, value) tuples). ``to_dict()`` gives the json record itself. A
    record is made with its fields as Python values when the collection is
    made, so reading one is an attribute lookup; records are read-only
    values (``cuePoints``, ``keywords`` and ``cue_points`` give a new list
    each time) and are not sequences."""

    __slots__ = ()

    def __new__(cls, *args: Any, **kwargs: Any) -> "Record":
        raise TypeError("records are made by Document.collect()")

    def __setattr__(self, key: str, value: Any) -> None:
        raise AttributeError("records are read-only")

    def __delattr__(self, key: str) -> None:
        raise AttributeError("records are read-only")

    def __dir__(self) -> List[str]:
        return list(_RECORD_KEYS) + list(_RECORD_NAMES) + ["to_dict", "to_json"]

    def to_dict(self) -> Dict[str, Any]:
        """The record as the json output holds it (a new dict each time)."""
        return tuple.__getitem__(self, _SOURCE).fields(tuple.__getitem__(self, _SOURCE + 1))

    def to_json(self) -> str:
        """The record's line of the tool's ``collect --format json``."""
        return tuple.__getitem__(self, _SOURCE).to_json(tuple.__getitem__(self, _SOURCE + 1))

    def __eq__(self, other: object) -> bool:
        # One serializer writes every record: equal records have equal texts.
        return isinstance(other, Record) and other.to_json() == self.to_json()

    def __ne__(self, other: object) -> bool:
        return not self == other

    def __hash__(self) -> int:
        return hash(self.to_json())

    def __lt__(self, other: object) -> bool:
        return NotImplemented

    __le__ = __gt__ = __ge__ = __lt__
    __len__ = __getitem__ = __iter__ = __contains__ = _no_sequence
    __add__ = __mul__ = __rmul__ = _no_sequence

    def __bool__(self) -> bool:
        return True

    def __reduce__(self) -> Any:
        raise TypeError("records cannot be pickled: use to_dict()")

    def __repr__(self) -> str:
        return f"Record(form={self.form!r}, name={self.name!r}, clippedStart={self.clippedStart})"


_KEYWORD_KEYS: Tuple[str, ...] = _core.RECORD_KEYWORD_KEYS


def _list_field(index: int, key: str, entry: Any) -> property:
    # A record holds its lists as tuples (so that it holds no container):
    # read, they are lists of the json record's shape, new each time.
    return property(lambda record: [entry(item) for item in tuple.__getitem__(record, index)],
                    doc=f"The record's {key!r} field (a new list each time).")


for _index, _key in enumerate(_RECORD_KEYS):
    if _key == "cuePoints":
        setattr(Record, _key, _list_field(_index, _key, list))
    elif _key == "keywords":
        setattr(Record, _key, _list_field(_index, _key, lambda values: dict(zip(_KEYWORD_KEYS, values))))
    else:
        setattr(Record, _key, _tuplegetter(_index, f"The record's {_key!r} field."))
del _index, _key
_core.set_record_class(Record)


# The snake_case attributes of a Record: the same fields, Time values where
# the json keys hold tick integers, Range values for start and duration.
_RECORD_INDEX = {key: index for index, key in enumerate(_RECORD_KEYS)}


def _record_item(key: str) -> Any:
    index = _RECORD_INDEX[key]
    return lambda record: tuple.__getitem__(record, index)


def _record_rate(numerator_key: str, denominator_key: str) -> Any:
    numerator, denominator = _record_item(numerator_key), _record_item(denominator_key)

    def rate(record: Record) -> Optional[Tuple[int, int]]:
        # 1/1 is the default of a time without a rate of its own (as in part texts).
        pair = (numerator(record), denominator(record))
        return pair if pair[0] > 0 and pair[1] > 0 and pair[0] != pair[1] else None
    return rate


_start_ticks, _duration_ticks = _record_item("startTime"), _record_item("duration")
_clipped_start_ticks, _clipped_duration_ticks = _record_item("clippedStart"), _record_item("clippedDuration")
_start_rate = _record_rate("startRateNum", "startRateDen")
_duration_rate = _record_rate("durationRateNum", "durationRateDen")
_cue_points = _record_item("cuePoints")


def _record_start_time(record: Record) -> Time:
    return Time(_start_ticks(record), _start_rate(record))


def _record_range(record: Record) -> Range:
    return Range(_record_start_time(record), Time(_duration_ticks(record), _duration_rate(record)))


def _record_clipped(record: Record) -> Range:
    # On the collecting document's time line: no rate of the marker's track.
    return Range(Time(_clipped_start_ticks(record)), Time(_clipped_duration_ticks(record)))


_RECORD_NAMES: Dict[str, Any] = {
    "start_time": property(_record_start_time, doc="startTime as a Time, at the marker's own rate."),
    "range": property(_record_range, doc="Range(start_time, duration) before clipping."),
    "clipped_start": property(lambda record: Time(_clipped_start_ticks(record)),
                              doc="clippedStart as a Time, on the collecting document's time line."),
    "clipped_duration": property(lambda record: Time(_clipped_duration_ticks(record)),
                                 doc="clippedDuration as a Time."),
    "clipped": property(_record_clipped, doc="Range(clipped_start, clipped_duration)."),
    "cue_points": property(lambda record: [tuple(pair) for pair in _cue_points(record)],
                           doc="cuePoints as (key, value) tuples."),
}
for _snake, _key in (("marker_id", "markerID"), ("containing_instance_id", "containingInstanceID"),
                     ("component_instance_id", "componentInstanceID"), ("track_name", "trackName"),
                     ("track_type", "trackType"), ("marker_type", "markerType"), ("part_mapping", "partMapping"),
                     ("cue_point_type", "cuePointType")):
    _RECORD_NAMES[_snake] = _tuplegetter(_RECORD_INDEX[_key], f"The record's {_key!r} field.")
for _snake, _attribute in _RECORD_NAMES.items():
    setattr(Record, _snake, _attribute)
del _snake, _key, _attribute


class Collection(list):
    """The records of one ``Document.collect()`` in the order of the
    collection (by clipped start), a list of :class:`Record`."""

    def __init__(self, records: Iterable[Record], core: Any, query: Tuple[Any, ...]) -> None:
        super().__init__(records)
        self._core = core
        self._query = query

    def to_otio_json(self) -> str:
        """The collected window as an OpenTimelineIO document (otio_json),
        the same mapping as the tool's ``--format otio``."""
        if not _core.HAVE_OTIO_EXPORT:
            raise NotImplementedError("this build of qelchrono has no OpenTimelineIO export")
        return self._core.otio_json(*self._query)

    def to_otio(self) -> Any:
        """The collected window as OpenTimelineIO objects (needs the
        ``opentimelineio`` package: ImportError otherwise)."""
        try:
            import opentimelineio  # type: ignore[import]
        except ImportError as error:
            raise ImportError("to_otio() needs the opentimelineio package (pip install opentimelineio); "
                              "to_otio_json() gives the same document as text") from error
        return opentimelineio.adapters.read_from_string(self.to_otio_json(), "otio_json")


def parse_collect_options(text: str) -> int:
    """Collector option bits from names joined by commas ("base-report,
    component-reports,base-markers,nested-markers,ignore-mask,
    normalize-reversed,dag") or a number ("0x2F", "47")."""
    with _PythonWords():
        return _core.parse_collect_options(_text("options", text))


def _options(value: Any) -> int:
    if isinstance(value, str):
        return parse_collect_options(value)
    if isinstance(value, bool) or not isinstance(value, _numbers.Integral):
        raise TypeError(f"options must be an int or a text, not {type(value).__name__}")
    if not 0 <= value <= 0x7F:
        raise ValueError(f"options must be between 0 and 0x7F, not {value:#x}")
    return int(value)


# ---------------------------------------------------------------- documents

def _modify_date(path: str) -> str:
    try:
        seconds = _os.stat(path).st_mtime
    except OSError:
        return ""
    return _datetime.datetime.fromtimestamp(int(seconds), _datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


class MediaClock(NamedTuple):
    """The media's own clock: ``frame_rate`` (frames a second, exact),
    ``drop_frame`` (its timecode counts drop-frame), ``duration`` and
    ``start_time`` (seconds, exact), ``start_timecode`` ("HH:MM:SS:FF") and
    ``sample_rate`` (audio samples a second); None where the file states
    none."""

    frame_rate: Optional[Fraction]
    drop_frame: bool
    duration: Optional[Fraction]
    start_timecode: Optional[str]
    start_time: Optional[Fraction]
    sample_rate: Optional[int]


class Chapter(NamedTuple):
    """One of the container's own chapters (ID3 CHAP, MP4/MOV chapter track
    or chpl, Matroska Chapters): start and end in seconds, exact at the
    container's time scale, and its title."""

    start: Fraction
    end: Fraction
    title: str


class _MarkerList(list):
    """The list ``Document.markers`` gives. Calling it, as when ``markers``
    was a method, still gives the list, with a DeprecationWarning."""

    def __call__(self) -> "_MarkerList":
        _warnings.warn("Document.markers is a property: write doc.markers, not doc.markers()",
                       DeprecationWarning, stacklevel=2)
        return self


class _ClosedCore:
    """What a closed Document holds: every use is a ValueError."""

    __slots__ = ()

    def __getattr__(self, name: str) -> Any:
        raise ValueError("the document is closed")


_CLOSED = _ClosedCore()


class Document:
    """The XMP of one document. Get one with :func:`qelchrono.open`.

    Edits change the document in memory; :meth:`save` writes it. As a
    context manager (``with qelchrono.open(path) as doc:``) the document is
    closed at the end of the block: nothing is saved that :meth:`save` did
    not write, and using it afterwards is a ValueError."""

    __slots__ = ("_core",)

    def __init__(self, core: Any) -> None:
        self._core = core

    def close(self) -> None:
        """Lets go of the document's metadata (nothing is saved); using the
        document afterwards is a ValueError. Closing twice is harmless."""
        self._core = _CLOSED

    @property
    def closed(self) -> bool:
        return self._core is _CLOSED

    def __enter__(self) -> "Document":
        if self.closed:
            raise ValueError("the document is closed")
        return self

    def __exit__(self, kind: Any, error: Any, traceback: Any) -> bool:
        self.close()
        return False

    @property
    def path(self) -> Optional[str]:
        """The file read, or None for bytes."""
        return self._core.path or None

    @property
    def is_sidecar(self) -> bool:
        """True when the file read was the XMP itself, so save() may
        rewrite it."""
        return self._core.is_sidecar

    @property
    def format(self) -> str:
        """The kind of file read: "xmp" (a sidecar), "mp4", "mov", "riff",
        "mp3", "jpeg", "png", "aiff", "webp", "tiff", "gif", "mkv" (read
        only), or "unknown" (a packet found by scanning)."""
        return self._core.format

    @property
    def media_clock(self) -> "MediaClock":
        """The media's own clock as its container states it (every field
        None for a sidecar, a still or an unknown format)."""
        rate, drop_frame, duration, start_timecode, start_time, sample_rate = self._core.media_clock
        ratio = lambda pair: None if pair is None else Fraction(*pair)  # noqa: E731
        return MediaClock(ratio(rate), drop_frame, ratio(duration), start_timecode, ratio(start_time), sample_rate)

    @property
    def title(self) -> Optional[str]:
        """dc:title (x-default), or None."""
        return self._core.title()

    @property
    def instance_id(self) -> Optional[str]:
        """xmpMM:InstanceID, or None."""
        return self._core.instance_id()

    @property
    def tracks(self) -> List[Track]:
        """The tracks, each with its markers."""
        summaries, markers = self._core.tracks()
        tracks, first = [], 0
        for name, type, numerator, denominator, count in summaries:
            rate = Fraction(numerator, denominator) if numerator > 0 and denominator > 0 else Fraction(1)
            tracks.append(Track(name, type, rate, markers[first:first + count]))
            first += count
        return tracks

    @property
    def markers(self) -> List[Marker]:
        """Every marker of every track, track by track, each track's in
        start-time order (a marker without a type gets its track's). A
        property, as ``tracks`` and ``ingredients`` are; the former call
        ``doc.markers()`` still works, with a DeprecationWarning."""
        return _MarkerList(self._core.markers())

    @property
    def ingredients(self) -> List[Ingredient]:
        """The ingredients in the order they are placed on the time line (by
        the start of ``to``, then its duration; equal placements in the
        order of the XMP array), the order remove_ingredient() counts them."""
        return [Ingredient(fields, _part_range(from_part), _part_range(to_part))
                for fields, from_part, to_part in self._core.ingredients()]

    def collect(self, start: Any = 0, duration: Any = None, options: Any = COLLECT_DEFAULT_OPTIONS,
                types: Optional[Iterable[str]] = None) -> Collection:
        """Every marker of the document and of every ingredient nested in it,
        on the document's time line, clipped to the window of ``duration``
        (None: to the end; negative: backwards) from ``start``. A timecode
        text without a rate ("00:00:03:12") counts frames of the document's
        first track, else of the media's own frame rate.

        ``options`` are COLLECT_* bits or their names ("base-markers,dag");
        ``types`` keeps only markers of those types (a marker without a type
        has its track's). The records equal the tool's ``collect --format
        json`` output, record for record."""
        start_time = _time("start", start, self._core)
        if start_time.is_unspecified:
            raise ValueError('start cannot be "max"')
        duration_time = Time.UNSPECIFIED if duration is None else _time("duration", duration, self._core)
        type_list = None
        if types is not None:
            if isinstance(types, str):
                raise TypeError("types must be a list of texts, not one text")
            type_list = [_text("type", item) for item in types]
        query = (start_time.ticks, duration_time.ticks, _options(options), type_list)
        with _PythonWords():
            return Collection(self._core.collect(*query), self._core, query)

    @property
    def chapters(self) -> List[Chapter]:
        """The container's own chapters, sorted by start (empty for a
        sidecar or a file without any). ValueError when they are damaged."""
        return [Chapter(Fraction(sn, sd), Fraction(en, ed), title)
                for sn, sd, en, ed, title in self._core.native_chapters()]

    def set_markers(self, markers: Iterable[Union[Marker, Dict[str, Any]]], rate: Any = None,
                    native_chapters: bool = False) -> None:
        """Replaces every marker of the document with ``markers`` (Marker
        objects or dicts of their fields): one track per marker type, at
        ``rate``. Without a rate: the first track's rate when every time is
        a whole number of its frames, else ticks, so no time is rounded; a
        media file without tracks takes the media's own rate (its frame
        rate, else its sample rate), a time that is no whole frame of it
        keeping ticks as its own rate.
        With ``native_chapters``, :meth:`save` also writes the Chapter
        markers (all markers when there are none) as the container's own
        chapters, as ``markers set --native-chapters`` does: sequential, the
        last ending at the media's end; MP3, MP4, M4A, M4B and MOV only."""
        if isinstance(markers, (str, bytes)) or not isinstance(markers, Iterable):
            raise TypeError("markers must be a list of Marker objects or dicts")
        records = [_marker(item)._to_json() for item in markers]
        # 0/0 asks the library side for the tool's default rate.
        numerator, denominator = (0, 0) if rate is None else _rate("rate", rate)
        with _PythonWords():
            self._core.set_markers(records, numerator, denominator, _bool("native_chapters", native_chapters))

    def add_ingredient(self, child: Union["Document", str, bytes, "_os.PathLike[str]"], to: Any,
                       from_: Any = 0, reversed: bool = False, mask: bool = False,
                       nested: bool = False) -> None:
        """Records ``child`` as an ingredient: its stretch ``from_`` placed at
        ``to`` of this document, with a copy of its XMP (and of its pantry)
        in this document's pantry.

        ``to`` and ``from_`` are a Range or (start, duration) pair, a start
        alone (duration open) or a "START[+DURATION]" text. ``reversed``
        plays the stretch backwards, ``mask`` hides its markers, ``nested``
        copies only the nested documents whose stretch overlaps the used
        one. ``child`` is a Document, or what :func:`open` takes. An open
        ``from_`` runs to the end of the child's media when its container
        states a length; timecode without a rate counts frames of each
        document's own rate (``to`` this one's, ``from_`` the child's)."""
        if not isinstance(child, Document):
            child = open(child)
        to_range = _range("to", to, self._core)
        from_range = _range("from_", from_, child._core)
        flags = (_bool("reversed", reversed), _bool("mask", mask), _bool("nested", nested))
        child_path = child.path or ""
        self._core.add_ingredient(child._core, _rated(to_range.start), _rated(to_range.duration),
                                  _rated(from_range.start), _rated(from_range.duration), child_path,
                                  _modify_date(child_path) if child_path else "", *flags)

    def remove_ingredient(self, index: int) -> None:
        """Removes ``ingredients[index]`` (negative counts from the end) and,
        when no other ingredient uses it, its pantry entry. IndexError when
        there is none."""
        index = _int64("index", index)
        if index < 0:
            index += len(self._core.ingredients())
            if index < 0:
                raise IndexError("ingredient index out of range")
        self._core.remove_ingredient(index)

    def to_xmp(self) -> str:
        """The XMP as a sidecar text (xpacket-wrapped RDF/XML);
        ``qelchrono.open(doc.to_xmp())`` reads it back."""
        return self._core.sidecar_text()

    def save(self, path: Union[str, "_os.PathLike[str]", None] = None) -> None:
        """Writes the XMP, atomically: a failed write leaves every file as it
        was. Outputs follow the tool's editing commands.

        Without a path, back into the file read: a sidecar is rewritten, a
        media file (MP4, MOV, WAV, AVI, MP3, JPEG, PNG) gets its XMP
        replaced by its container's rules, media bytes untouched. A path
        ending in ".xmp" (or any path, for a document that is no media
        file) gets a sidecar; any other path of a media document gets a copy
        of the media with the new XMP, so a path naming another kind of
        media file is refused (ValueError). A document read from bytes, or
        from a file of a kind that cannot be written, needs a path."""
        with _PythonWords():
            self._core.save(b"" if path is None else _path(path))

    def __repr__(self) -> str:
        if self.closed:
            return "<qelchrono.Document (closed)>"
        return f"<qelchrono.Document {self.path or '<bytes>'} title={self.title!r}>"


def _path(path: Any) -> bytes:
    if isinstance(path, bool) or not isinstance(path, (str, bytes, _os.PathLike)):
        raise TypeError(f"a path must be a str, bytes or os.PathLike, not {type(path).__name__}")
    encoded = _os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("a path must not contain NUL characters")
    if not encoded:
        raise ValueError("a path must not be empty")
    return encoded


def _is_packet_text(text: str) -> bool:
    """True for a text that starts as XMP or XML does: "<" after an optional
    byte-order mark and white space ("<?xpacket", "<?xml", "<x:xmpmeta")."""
    return text.lstrip("\ufeff \t\r\n").startswith("<")


def open(source: Union[str, bytes, bytearray, memoryview, "_os.PathLike[str]"]) -> Document:
    """Reads a document from a path, a packet or bytes, told apart by their
    content:

    - a ``str`` that starts as XMP or XML does (``"<"``, after an optional
      byte-order mark and white space: ``doc.to_xmp()``, ``"<?xpacket"``,
      ``"<x:xmpmeta"``) is the XMP itself;
    - any other ``str``, or an ``os.PathLike``, is a path: an XMP sidecar, a
      media file (MP4, MOV, WAV, AVI, MP3, JPEG, PNG, read by its
      container's structure) or any other file with an embedded XMP packet;
    - ``bytes``, ``bytearray`` and ``memoryview`` are the contents of such a
      file (a packet, or a whole media file).

    A media file without XMP is a document with empty metadata. ``OSError``
    when the file cannot be read, ``ValueError`` when it holds no XMP or its
    container is damaged, :class:`XMPError` when the XMP is malformed."""
    if isinstance(source, (bytes, bytearray, memoryview)) and not isinstance(source, _os.PathLike):
        return Document(_core.DocumentCore.open_bytes(bytes(source)))
    if isinstance(source, str) and _is_packet_text(source):
        return Document(_core.DocumentCore.open_bytes(_text("packet", source).encode("utf-8")))
    if isinstance(source, (str, _os.PathLike)):
        with _PythonWords():
            return Document(_core.DocumentCore.open_file(_path(source)))
    raise TypeError(f"open() takes a path or bytes, not {type(source).__name__}")


# ---------------------------------------------------------------- conversions
# The library's static conversions between ticks and the time texts stored in
# XMP, under Python names. Rates default to 1/1 and ticks_per_second to
# TICKS_PER_SECOND; zero or negative rates count as 1/1, as in the library.

def ticks_to_seconds(ticks: int) -> float:
    """ticks / TICKS_PER_SECOND as a float (Time.seconds is exact)."""
    return _core.ticks_to_seconds(_int64("ticks", ticks))


def external_time_to_ticks(text: str, rate: Tuple[int, int] = (1, 1),
                           ticks_per_second: int = TICKS_PER_SECOND) -> Tuple[int, Tuple[int, int]]:
    """Reads an XMP time text ("25f25", "30f30000s1001", "7", "maximum"):
    (ticks, rate used), ``rate`` being the default when the text has none."""
    numerator, denominator = _pair("rate", rate)
    ticks, numerator, denominator = _core.external_time_to_ticks(_text("text", text), numerator, denominator,
                                                                 _int64("ticks_per_second", ticks_per_second))
    return ticks, (numerator, denominator)


def ticks_to_external_time(ticks: int, rate: Tuple[int, int] = (1, 1),
                           ticks_per_second: int = TICKS_PER_SECOND, with_rate: bool = True) -> str:
    """The XMP time text of ``ticks`` counted in frames of ``rate``."""
    numerator, denominator = _pair("rate", rate)
    return _core.ticks_to_external_time(_int64("ticks", ticks), numerator, denominator,
                                        _int64("ticks_per_second", ticks_per_second), _bool("with_rate", with_rate))


def frame_rate_string(numerator: int, denominator: int = 1) -> str:
    """"f25", "f30000s1001"."""
    return _core.frame_rate_string(_int64("numerator", numerator), _int64("denominator", denominator))


def parse_frame_rate_string(text: str) -> Tuple[int, int]:
    """"f30000s1001" -> (30000, 1001); numbers as read."""
    return tuple(_core.parse_frame_rate_string(_text("text", text)))  # type: ignore[return-value]


def part_string(start: int, duration: int = TIME_UNSPECIFIED, start_rate: Tuple[int, int] = (1, 1),
                duration_rate: Tuple[int, int] = (1, 1), path: str = "",
                unspecified_duration: int = TIME_UNSPECIFIED) -> str:
    """The part text of a time range in ticks ("time:1d2", "/path/time:25f25d50f25")."""
    start_num, start_den = _pair("start_rate", start_rate)
    duration_num, duration_den = _pair("duration_rate", duration_rate)
    return _core.part_string(_int64("start", start), start_num, start_den, _int64("duration", duration),
                             duration_num, duration_den, _int64("unspecified_duration", unspecified_duration),
                             _text("path", path))


def parse_part(text: str) -> Tuple[str, Range]:
    """Reads a part text: (path, Range), each time with the rate written in
    the text."""
    part = _core.parse_part(_text("text", text))
    return part[0], _part_range(part)


def create_id(prefix: str = "xmp.iid:") -> str:
    """A new unique identifier text starting with ``prefix``."""
    return _core.create_id(_text("prefix", prefix))


def _pair(name: str, value: Any) -> Tuple[int, int]:
    if not isinstance(value, (tuple, list)) or len(value) != 2:
        raise TypeError(f"{name} must be a (numerator, denominator) pair")
    return _int64(name, value[0]), _int64(name, value[1])


# The archive index, and qelchrono.dask (imported when first used, so that
# the package does not need Dask).
from ._index import ArchiveIndexError, index, search  # noqa: E402


def __getattr__(name: str) -> Any:
    if name == "dask":
        import importlib
        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
