#ifndef QELCHRONO_XMPDOCOPSTEMPORAL_H
#define QELCHRONO_XMPDOCOPSTEMPORAL_H

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <qelchrono/CompositionLimits.h>
#include <qelchrono/Export.h>
#include <qelchrono/Placement.h>
#include <qelchrono/SaturatingTicks.h>
#include <qelmediatypes/TickTime.h>
#include <qelchrono/XMPTrack.h>
#include <qelchrono/XMP_internalIngredient.h>
#include <qelchrono/XMP_internalPantryEntry.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

// The temporal document: tracks, ingredients and pantry of a media document's
// XMP, and the static conversions between ticks and the time texts stored in
// that XMP.
class QELCHRONO_API XMPDocOpsTemporal {
 public:
  // ==========================================================================
  // Time conversions
  //
  // Every time in the library is a signed 64-bit count of ticks, with
  // kTicksPerSecond ticks in one second. In XMP a time is stored as an
  // external time string: a decimal frame count, optionally followed by "f"
  // and the rate numerator, optionally followed by "s" and the rate
  // denominator ("25f25", "30f30000s1001", "7"); "maximum" stands for
  // kTimeUnspecified. A frame rate is numerator/denominator frames per second;
  // 1/1 counts whole seconds.
  //
  // Rules common to all conversions below:
  // - Decimal numbers are read like strtoll in base 10: leading white space
  //   and one sign are accepted, reading stops at the first other character
  //   ("12x" is 12), text without digits reads as 0, and a number outside the
  //   int64 range reads as INT64_MAX or INT64_MIN.
  // - A frame rate whose numerator or denominator is zero or negative is
  //   counted as 1/1, whether it comes from the caller or from a text
  //   ("12f0", "5f0s0", "3f-25"); such a rate read from a text is never
  //   written back through rate pointers, and a time written with such a
  //   rate and its rate ends in "f1".
  // - A ticksPerSecond of zero or less is taken as kTicksPerSecond.
  // - Results that do not fit in int64 are clamped to
  //   [-INT64_MAX, INT64_MAX]; note that INT64_MAX is kTimeUnspecified, so a
  //   time too large to count in ticks reads as unspecified.
  // - A null text is read as "", a null output pointer is skipped.
  // ==========================================================================

  // Ticks in one second.
  static constexpr std::int64_t kTicksPerSecond = qelmediatypes::TickTime::kTicksPerSecond;
  // The unspecified time ("maximum" in text), also an open-ended duration.
  static constexpr std::int64_t kTimeUnspecified = kTickUnspecified;

  // ticks / 254016000000.0.
  static double ConvertTicksToSeconds(std::int64_t ticks);

  // Reads an external time string as ticks. *rateNumerator / *rateDenominator
  // is the rate used when the text carries none; a usable rate written in the
  // text ("30f30000s1001") is used instead and stored back through both
  // pointers. "maximum" gives kTimeUnspecified and stores nothing. A text
  // with more than one "f" ("1f2f3") is read whole as a count ("1") at the
  // default rate. The result is frames x denominator x ticksPerSecond /
  // numerator, rounded to the nearest tick with halves away from zero, with
  // the integer steps stored times were always read with: counts above
  // INT64_MAX / ticksPerSecond (above INT64_MAX / (ticksPerSecond /
  // numerator) when the numerator divides ticksPerSecond) are scaled with a
  // rounded whole number of ticks per frame (so a numerator above twice
  // ticksPerSecond then gives 0), and products near or past INT64_MAX are
  // divided without the rounding half (then clamped). Either pointer may be
  // null: the default rate is then 1/1.
  // Called with literal zeros, the two overloads are ambiguous: pass typed
  // values.
  static std::int64_t ConvertExternalTimeStringToTicks(const char* text, std::int64_t* rateNumerator,
                                                       std::int64_t* rateDenominator,
                                                       std::int64_t ticksPerSecond);
  // The same with the default rate given by value; nothing is written back.
  static std::int64_t ConvertExternalTimeStringToTicks(const char* text, std::int64_t rateNumerator,
                                                       std::int64_t rateDenominator,
                                                       std::int64_t ticksPerSecond);

  // Replaces *out with the external time string of `ticks` counted in frames
  // of numerator/denominator: kTimeUnspecified gives "maximum" and 0 gives
  // "0" (never with a rate). Otherwise the frame count is ticks x numerator /
  // (denominator x ticksPerSecond) rounded to the nearest frame with halves
  // away from zero, with the integer steps stored times were always written
  // with: the rounding half is a whole number of ticks (so frames shorter
  // than two ticks round toward zero), times within that half of INT64_MAX
  // or beyond it (INT64_MIN) are not rounded, and magnitudes of at least
  // INT64_MAX / numerator are divided by a rounded whole number of ticks per
  // frame, or, where that rounds to 0 (numerators above about twice
  // ticksPerSecond), counted exactly like smaller times and clamped. With
  // `withRate` "f" + numerator and, when the denominator is not 1,
  // "s" + denominator follow ("0f25" for one tick at 25/1: only a zero time
  // drops the rate).
  static void ConvertTicksToExternalTimeString(std::string* out, std::int64_t ticks,
                                               std::int64_t rateNumerator,
                                               std::int64_t rateDenominator,
                                               std::int64_t ticksPerSecond, bool withRate);

  // Replaces *out with the frame-rate string "f" + numerator, followed by
  // "s" + denominator when the denominator is not 1 ("f25", "f30000s1001").
  // The numbers are written as given, zero or negative ones included.
  static void CreateExternalFrameRateString(std::string* out, std::int64_t numerator,
                                            std::int64_t denominator);

  // Reads a frame-rate string into *numerator / *denominator: "f25" is 25/1,
  // "f30000s1001" and "f30000f1001" are 30000/1001. A text that does not
  // split at "f" into exactly two pieces is read whole as the numerator over
  // 1 ("25" is 25/1, "" and "fabc" are 0/1). The numbers are stored as read,
  // zero or negative ones included; the conversions count such rates as 1/1.
  static void ParseExternalFrameRateString(const char* text, std::int64_t* numerator,
                                           std::int64_t* denominator);

  // Replaces *out with the part string of a time range: `path` and "/" when
  // the path is not empty, "time:", the start as an external time string and,
  // unless duration equals unspecifiedDuration, "d" and the duration the same
  // way. Times are in ticks of kTicksPerSecond. A rate with a zero or
  // negative value is taken as 1/1. With a start denominator of 1, a start
  // that is not a whole number of frames at its rate is written in ticks
  // (rate kTicksPerSecond/1), and so is such a duration (the duration's check
  // also looks at the start denominator); a numerator above kTicksPerSecond
  // counts as "not a whole number of frames". Each time carries its rate in
  // the text unless that rate is 1/1. "time:1d2" is a start of 1 s and a
  // duration of 2 s at 1/1; half a second at 1/1 is
  // "time:127008000000f254016000000".
  static void CreatePartString(std::string* out, std::int64_t start, std::int64_t startRateNumerator,
                               std::int64_t startRateDenominator, std::int64_t duration,
                               std::int64_t durationRateNumerator,
                               std::int64_t durationRateDenominator,
                               std::int64_t unspecifiedDuration, const char* path);

  // Reads a part string. On entry the rate pointers hold the default rates;
  // a usable rate written in the text is stored back through them. *path
  // gets everything before the last "/" when the text after it is
  // "time:<times>" (any number of "time:" prefixes), else the whole text.
  // <times> is "<start>d<duration>", "<start>r<end>" (duration = end - start,
  // clamped; kTimeUnspecified when end is "maximum") or "<start>" alone
  // (duration = unspecifiedDuration); "maximum" as the duration or end gives
  // kTimeUnspecified. Without times, with other texts, or with more than one
  // "d" or "r", start is 0 and duration kTimeUnspecified. Examples:
  // "/path/more/time:1d2" gives path "/path/more", 1 s and 2 s;
  // "/time:1d2" gives path ""; "/path/more/junk:abc" is all path.
  static void ParsePart(const char* part, std::int64_t* start, std::int64_t* startRateNumerator,
                        std::int64_t* startRateDenominator, std::int64_t* duration,
                        std::int64_t* durationRateNumerator, std::int64_t* durationRateDenominator,
                        std::int64_t unspecifiedDuration, std::string* path);

  // ==========================================================================
  // Document life cycle and change tracking
  //
  // A document binds one metadata object (through its own handle, a copy of
  // the caller's SXMPMeta that shares the caller's metadata) to its own
  // SXMPDocOps. The track, ingredient and pantry lists are read from the
  // metadata into caches on first use; every change marks its list, and each
  // PrepareForSave writes every marked list whole (tracks, then ingredients,
  // then pantry) before the toolkit prepares the metadata for saving. Saving
  // clears no mark: a changed list is written again at every later save.
  //
  // Binding: NewXMP and OpenXMP need a metadata object; a null one raises
  // XMP_Error kXMPErr_BadParam (4) without calling the toolkit (NewXMP has
  // released its handle by then, OpenXMP keeps any it holds). List
  // operations, TrackListChanged, PrepareForSave and BranchXMP on a document
  // without a handle raise kXMPErr_BadObject (3).
  //
  // Toolkit errors (XMP_Error) pass to the caller unchanged; nothing is
  // rolled back.
  // ==========================================================================
  typedef std::vector<XMPTrack>::iterator TrackListIterator;
  typedef std::multimap<std::string, XMP_internalIngredient>::iterator IngredientListIterator;
  typedef std::map<std::string, XMP_internalPantryEntry>::const_iterator PantryListIterator;

  XMPDocOpsTemporal();
  ~XMPDocOpsTemporal();
  XMPDocOpsTemporal(const XMPDocOpsTemporal&) = delete;
  XMPDocOpsTemporal& operator=(const XMPDocOpsTemporal&) = delete;

  // Replaces any handle held by a new one on `xmp`, then gives the metadata
  // a new document's IDs and history (SXMPDocOps::NewXMP).
  void NewXMP(SXMPMeta* xmp, const char* mimeType, unsigned long options);
  // Takes a handle on `xmp` only when none is held yet (the first one is
  // kept), then opens the metadata as it is (SXMPDocOps::OpenXMP, with a null
  // file path and modification date where the overload has none).
  void OpenXMP(SXMPMeta* xmp, const char* mimeType, unsigned long options);
  void OpenXMP(SXMPMeta* xmp, const char* mimeType, const char* filePath, unsigned long options);
  void OpenXMP(SXMPMeta* xmp, const char* mimeType, const char* filePath, XMP_DateTime& fileModTime,
               unsigned long options);
  // Writes the marked lists back, then SXMPDocOps::PrepareForSave with the
  // same arguments (null for those the overload lacks).
  void PrepareForSave(const char* mimeType, unsigned long options);
  void PrepareForSave(const char* mimeType, const char* filePath, unsigned long options);
  void PrepareForSave(const char* mimeType, const char* filePath, XMP_DateTime& fileModTime, unsigned long options);
  // Saves this document first when it is dirty or has marked lists (the
  // write-back, then PrepareForSave("", 0)), then lets the toolkit derive
  // `derivedDoc` into `derivedMeta` (which may be null). derivedDoc's handle
  // then becomes a handle on derivedMeta (none when null) unless it already is
  // that object. A null derivedDoc raises kXMPErr_BadParam.
  void BranchXMP(XMPDocOpsTemporal* derivedDoc, SXMPMeta* derivedMeta, const char* mimeType, unsigned long options);
  // The toolkit's change tracking, forwarded unchanged.
  void NoteChange(const char* partName);
  void NoteChange(std::vector<const char*>& partNames);
  // 1 yes, 0 no, -1 cannot tell (the toolkit's answer).
  XMP_Int8 HasPartChanged(const char* prevInstanceID, const char* partName);
  XMP_Int8 HasPartChanged(const char* prevInstanceID, std::vector<const char*>& partNames);
  // False, without asking the toolkit, when changeID is null.
  bool GetPartChangeID(const char* partName, std::string* changeID);
  bool GetPartChangeID(std::vector<const char*>& partNames, std::string* changeID);
  bool EnsureIDsExist(unsigned long options);
  // True when the toolkit reports the document dirty or any list is marked.
  bool IsDirty();
  // The application name written into history events, for all documents.
  static void SetAppName(const char* appName);
  // *id becomes a new unique identifier text starting with `prefix`.
  static void CreateID(std::string* id, const char* prefix);

  // Marks a list as changed so that the next saves write it. TrackListChanged
  // reads the track list first if it was not read yet. The other two read
  // nothing; a marked list that was never read is read at the next save
  // before it is written, so marking alone never empties a property.
  void TrackListChanged();
  void IngredientListChanged();
  void PantryListChanged();

  // Prints the flags, the two pointers and the cached lists as they stand to
  // standard output; reads nothing from the metadata.
  void debug_Dump();

  // ==========================================================================
  // Tracks (xmpDM:Tracks)
  //
  // The cached form of the xmpDM "Tracks" array: one unordered-array item
  // (a struct) per track, in list order, with "trackName" and "trackType"
  // when not empty, "frameRate" always (f<num>[s<den>]) and the markers in
  // start-time order under "markers". A marker's type is left out when it
  // equals its track's type; its identifier also travels as a "marker_guid"
  // cue point and its keywords as "keywordExtQELv1_" cue points, which the
  // reader turns back into identifier and keywords. A marker time is written
  // at the track's rate, unless the marker carries its own rate (numerator
  // and denominator non-zero and different from the track's), which is then
  // written into the text.
  //
  // Every operation reads the list first if it was not read yet (and so needs
  // a bound document). Tracks obtained through the iterators or GetTrack may
  // be changed in place; call TrackListChanged() so that the change is saved.
  // Pointers and iterators are valid until the list next changes.
  // ==========================================================================
  TrackListIterator TrackListIteratorBegin();
  TrackListIterator TrackListIteratorEnd();
  // The first track, in list order, whose type (not name) equals *type; null
  // when none does or type is null.
  XMPTrack* GetTrack(const std::string* type);
  // Appends a copy of `track` named `name` (null is taken as ""); tracks
  // with equal names or types are all kept.
  void AddTrack(const char* name, const XMPTrack& track);
  // Removes the first track whose type equals *type; false when none does or
  // type is null.
  bool DeleteTrack(const std::string* type);
  // Removes the track at that address of the list; false when track is null
  // or not an element of the list.
  bool DeleteTrack(const XMPTrack* track);
  // Empties the list (and marks it, also when it was empty): the next save
  // removes "Tracks".
  void DeleteAllTracks();

  // ======================================================================
  // Ingredients (xmpMM:Ingredients)
  //
  // The cached form of the xmpMM "Ingredients" array: one unordered-array
  // item (a struct of stRef fields, only the non-empty ones, in record member
  // order) per record, in key order. The key (instance ID + "/" + the to
  // part's times, never written) orders the list; equal keys keep the order
  // in which they were added. "Ingredients" that is no array reads as an
  // empty list. stRef:alternatePaths held as an array is read as its items
  // each followed by "\n", and such a text is written back as an rdf:Seq
  // (see XMP_internalIngredient::m_URI_alternatePaths).
  //
  // Every operation reads the ingredient list and then the pantry first if
  // they were not read yet, and so needs a bound document (kXMPErr_BadObject
  // otherwise). Records may be changed through the iterators; call
  // IngredientListChanged() so that the change is saved.
  // ======================================================================
  IngredientListIterator IngredientListIteratorBegin();
  IngredientListIterator IngredientListIteratorEnd();
  // Removes the index-th record in key order, counting from 1; an index
  // outside 1 ... size changes nothing. Like every removal it forgets the
  // nested stretches already walked by earlier adds.
  void RemoveIngredient(int index);
  // Removes the record at `it` (a valid iterator of this list). The pantry
  // entry of its instance ID goes with the last record of that ID; entries
  // that came with it for nested documents stay.
  void RemoveIngredient(IngredientListIterator it);
  // Empties the ingredient list and the pantry: the next save writes neither
  // "Ingredients" nor "Pantry".
  void ClearIngredients();

  // ======================================================================
  // Adding ingredients and the pantry (xmpMM:Pantry)
  //
  // An add records one ingredient and files a copy of the ingredient's XMP
  // (without its own pantry) in this document's pantry under its
  // xmpMM:InstanceID; a document without one is given a new "xmp.iid:" ID,
  // used both in the record and in the copy. The caller's object is never
  // changed. The pantry is flat and holds one entry per instance ID (the
  // first one filed stays): the documents nested in the ingredient come
  // along as entries of their own, all of its pantry items without `nested`,
  // with `nested` only those whose stretch, mapped through the parts of the
  // ingredient chain (each read as Placement::FromParts reads it: a from part
  // of zero length maps one to one), overlaps the used part of the
  // ingredient. The nested walk has no recursion depth limit (it keeps its
  // own stack), does not descend again into a document already on the
  // current chain (cycles end), descends at most kNestedWalkDescentBase plus
  // kNestedWalkDescentsPerPantryItem times per item of the ingredient's
  // pantry (beyond that, a composition with exponentially many paths, it
  // raises XMP_Error kXMPErr_BadXMP "Composition too large: too many nested
  // ingredient visits"), walks a nested stretch already walked only once
  // until the next removal, and clamps all its time arithmetic to the int64
  // range. Changes live in the caches until the next save; the toolkit is
  // told of a change to "/metadata".
  //
  // Bounds of the nested walk of an add (see above).
  // The same pair as the collector's (CompositionLimits.h).
  static constexpr std::uint64_t kNestedWalkDescentBase = kNestedVisitBase;
  static constexpr std::uint64_t kNestedWalkDescentsPerPantryItem = kNestedVisitsPerPantryItem;
  // ======================================================================
  // Text parts; null texts count as "". Empty texts are taken from the
  // ingredient's own top-level xmpMM properties of the same name
  // ("fileModTime" for lastModifyDate). maskMarkers is stored as "None".
  void AddIngredientXMP(const SXMPMeta& ingredientXMP, const char* toPart, const char* fromPart, const char* linkForm,
                        const char* linkCategory, const char* filePath, const char* alternatePaths,
                        const char* lastModifyDate, const char* placedXResolution, const char* placedYResolution,
                        const char* placedResolutionUnit);
  // Times in ticks, each written in its part string at its rate. A negative
  // duration is stored as the same stretch counted forward, toggling
  // partMapping (null = "linear") between "linear" (or "") and
  // "linear-reversed"; two negative durations cancel. maskMarkers is stored
  // as "All" or "None".
  void AddIngredientXMPTemporal(const SXMPMeta& ingredientXMP, std::int64_t toStart, std::int64_t toStartRateNum,
                                std::int64_t toStartRateDen, std::int64_t toDuration, std::int64_t toDurationRateNum,
                                std::int64_t toDurationRateDen, std::int64_t fromStart, std::int64_t fromStartRateNum,
                                std::int64_t fromStartRateDen, std::int64_t fromDuration,
                                std::int64_t fromDurationRateNum, std::int64_t fromDurationRateDen,
                                const char* filePath, const char* lastModifyDate, const char* partMapping,
                                bool maskMarkers, bool nested);
  // The same with nested = false.
  void AddIngredientXMPTemporal(const SXMPMeta& ingredientXMP, std::int64_t toStart, std::int64_t toStartRateNum,
                                std::int64_t toStartRateDen, std::int64_t toDuration, std::int64_t toDurationRateNum,
                                std::int64_t toDurationRateDen, std::int64_t fromStart, std::int64_t fromStartRateNum,
                                std::int64_t fromStartRateDen, std::int64_t fromDuration,
                                std::int64_t fromDurationRateNum, std::int64_t fromDurationRateDen,
                                const char* filePath, const char* lastModifyDate, const char* partMapping,
                                bool maskMarkers);
  // The same with every rate 1/1, maskMarkers and nested false.
  void AddIngredientXMPTemporal(const SXMPMeta& ingredientXMP, std::int64_t toStart, std::int64_t toDuration,
                                std::int64_t fromStart, std::int64_t fromDuration, const char* filePath,
                                const char* lastModifyDate, const char* partMapping);
  // The pantry cache in key order (reads it first if needed). Reading a
  // pantry that holds items marks it changed: it is written back, in key
  // order and one item per instance ID, at the next save.
  PantryListIterator PantryListIteratorBegin();
  PantryListIterator PantryListIteratorEnd();

  // ======================================================================
  // Pantry lookups, templates and stripping
  // ======================================================================
  // Fills the empty *out with the document at pantryPath of `source` (every
  // field of that pantry item becomes a top-level property in its own
  // namespace; a field that cannot be copied is left out). An empty or null
  // path makes *out share `source`. A null out raises kXMPErr_BadParam.
  static void ExtractXMPMetaFromPantry(SXMPMeta* out, const SXMPMeta& source, const char* pantryPath);
  // "" and true when `source`'s own xmpMM:InstanceID is instanceID, the path
  // of the first pantry item with that InstanceID and true, else false with
  // *pantryPath untouched. A null instanceID counts as ""; an absent
  // InstanceID matches nothing. The path suits ExtractXMPMetaFromPantry.
  static bool LookupXMPPantryPathGivenInstanceId(const SXMPMeta& source, const char* instanceID,
                                                 std::string* pantryPath);
  // Applies the template (SXMPUtils::ApplyTemplate with these action bits)
  // to every item of the pantry as it stands in the metadata, not in the
  // cache; no list is marked. Stops at the first failing item.
  void ApplyTemplateToPantry(const SXMPMeta& templateXMP, unsigned long actions);
  // Writes the marked lists, lets the toolkit prepare the metadata for
  // saving, then erases everything but xmpMM:InstanceID and forgets every
  // cache and mark: the lists read as empty from then on.
  void StripXMPExceptInstanceID();
  // Prints the pantry tree of `xmp` to standard output: the base document's
  // title and instance ID, its ingredients, and for each whether its pantry
  // entry was found, depth first. A document already on the current chain
  // is not expanded again, nor is one whose ingredients were listed already
  // (so a shared document is listed once); any depth prints without
  // recursion.
  static void DumpPantryTree(const SXMPMeta& xmp);

 private:
  // --- life cycle / tracks (src/document/DocumentLifecycle*.cpp, TrackList*.cpp)
  // Raises XMP_Error kXMPErr_BadObject naming `operation` when the document
  // holds no metadata handle.
  void RequireBound(const char* operation) const;
  // Writes every marked list: tracks, ingredients, pantry.
  void WriteBack();
  void ReadTrackList();
  void WriteTrackList();

  // --- ingredients / pantry (src/document/Ingredient*.cpp, Pantry*.cpp)
  void ReadIngredientList();
  void WriteIngredientList();
  void ReadPantry();
  void WritePantry();
  // The 18 texts the add worker records (defined in src/document).
  struct IngredientTexts;
  // Reads the ingredient list, then the pantry, each when not read yet.
  void ReadIngredientsAndPantry();
  // Files the pantry items held by `xmp` (index n) and `xmp` itself (index
  // 0) under their instance IDs; an ID already in the pantry keeps its entry.
  void CollectPantryEntries(const SXMPMeta& xmp);
  // The common worker of AddIngredientXMP and AddIngredientXMPTemporal.
  void AddIngredientWorker(const SXMPMeta& ingredientXMP, const char* toPart, const char* fromPart,
                           IngredientTexts& texts, bool maskMarkers, bool nested);
  // Brings in the pantry entries of the documents nested in `ingredient`
  // whose mapped stretch overlaps the used window (iterative, depth first).
  // `placement` puts the ingredient's own time on this document's time
  // line; `clip` is the used window there.
  void WalkNestedIngredients(const SXMPMeta& ingredient, const std::string& ingredientID, const Placement& placement,
                             const TickRange& clip);

  bool m_hasTrackDataChanged;
  bool m_hasIngredientDataChanged;
  bool m_hasPantryDataChanged;
  bool m_cachedTrackData;
  bool m_cachedIngredientData;
  bool m_cachedPantryData;
  std::vector<XMPTrack> m_trackList;
  std::multimap<std::string, XMP_internalIngredient> m_ingredientList;
  std::set<std::string> m_visitedIngredientParts;
  std::map<std::string, XMP_internalPantryEntry> m_pantry;
  SXMPDocOps* m_xmpDocOpsPtr;
  SXMPMeta* m_xmpMetaPtr;
};

}  // namespace qelchrono

#endif
