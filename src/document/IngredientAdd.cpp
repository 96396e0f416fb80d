// Adding another document as an ingredient: its record in the ingredient
// list, and its XMP and the XMP of the documents nested in it in the pantry.

#include <qelchrono/XMPDocOpsTemporal.h>

#include <qelchrono/Placement.h>
#include <qelchrono/TickRange.h>

#include <string>

#include "document/IngredientFields.h"
#include "core/CompositionNames.h"

namespace qelchrono {

// Turns a document that is used as an ingredient into one record in the ingredient list plus
// entries in the pantry. The public calls collect their optional arguments in an IngredientTexts,
// where an empty text means not given, and end in AddIngredientWorker. The temporal calls first
// turn backward stretches forward and build the part strings from numbers. The worker fills the
// gaps from the ingredient's XMP, files the record under a key, and then either walks the nested
// ingredients or takes over the whole pantry. The results stay in the cached lists until they are
// written back.
struct XMPDocOpsTemporal::IngredientTexts {
  std::string instanceID;
  std::string documentID;
  std::string versionID;
  std::string renditionClass;
  std::string renditionParams;
  std::string manager;
  std::string managerVariant;
  std::string manageTo;
  std::string manageUI;
  std::string partMapping;
  std::string linkForm;
  std::string linkCategory;
  std::string filePath;
  std::string alternatePaths;
  std::string lastModifyDate;
  std::string placedXResolution;
  std::string placedYResolution;
  std::string placedResolutionUnit;
};

namespace {

// A std::string must not be built from a null pointer, so a missing argument becomes an empty
// text, which FillFrom then treats as open.
const char* Text(const char* value) { return value != nullptr ? value : ""; }

// An absent property leaves the value untouched, so the result is empty rather than an error.
std::string TopLevelText(const SXMPMeta& xmp, const char* name) {
  std::string value;
  xmp.GetProperty(kXMP_NS_XMP_MM, name, &value, nullptr);
  return value;
}

// An empty text is taken from the ingredient's own top-level xmpMM property.
void FillFrom(const SXMPMeta& xmp, const char* name, std::string* text) {
  if (text->empty()) {
    xmp.GetProperty(kXMP_NS_XMP_MM, name, text, nullptr);
  }
}

// "linear" (or no mapping) and "linear-reversed" swap; other mappings stay.
void ToggleReversed(std::string* partMapping) {
  if (partMapping->empty() || *partMapping == "linear") {
    *partMapping = "linear-reversed";
  } else if (*partMapping == "linear-reversed") {
    *partMapping = "linear";
  }
}

// A negative duration counts backwards from its start: the same stretch is
// stored from its other end with a positive duration.
bool MakeForward(std::int64_t* start, std::int64_t* duration) {
  // A zero duration counts as forward and stays as it is.
  if (*duration >= 0) {
    return false;
  }
  // With start 100 and duration -30 the stretch runs back to 70, so it is stored as start 70 and
  // duration 30.
  const TickRange forward = TickRange{*start, *duration}.Reversed();
  *start = forward.start;
  *duration = forward.duration;
  // True tells the caller that the direction was turned, so it must toggle the part mapping to
  // keep the meaning.
  return true;
}

}  // namespace

void XMPDocOpsTemporal::AddIngredientWorker(const SXMPMeta& ingredientXMP, const char* toPart, const char* fromPart,
                                            IngredientTexts& texts, bool maskMarkers, bool nested) {
  // Both lists are read first, so the new record and entries join what the metadata already holds.
  ReadIngredientsAndPantry();
  // The caller's object is never changed: the pantry gets this copy.
  SXMPMeta copy = ingredientXMP.Clone();

  // The instance ID is settled before anything else because the record key, the pantry copy and
  // the nested walk all use it. A caller's ID wins over the one in the XMP.
  if (texts.instanceID.empty()) {
    copy.GetProperty(kXMP_NS_XMP_MM, core::kInstanceID, &texts.instanceID, nullptr);
  }
  if (texts.instanceID.empty()) {
    // As the caller's object is not changed, adding a document without an ID twice creates two
    // IDs, and so two separate records.
    SXMPDocOps::CreateID("xmp.iid:", &texts.instanceID);
  }
  // The copy always carries the ID under which it is filed.
  copy.SetProperty(kXMP_NS_XMP_MM, core::kInstanceID, texts.instanceID, 0);

  FillFrom(copy, "DocumentID", &texts.documentID);
  FillFrom(copy, "VersionID", &texts.versionID);
  FillFrom(copy, "RenditionClass", &texts.renditionClass);
  FillFrom(copy, "RenditionParams", &texts.renditionParams);
  FillFrom(copy, "Manager", &texts.manager);
  FillFrom(copy, "ManagerVariant", &texts.managerVariant);
  FillFrom(copy, "ManageTo", &texts.manageTo);
  FillFrom(copy, "ManageUI", &texts.manageUI);
  FillFrom(copy, "partMapping", &texts.partMapping);
  FillFrom(copy, "linkForm", &texts.linkForm);
  FillFrom(copy, "linkCategory", &texts.linkCategory);
  FillFrom(copy, "filePath", &texts.filePath);
  if (texts.alternatePaths.empty()) {
    // This property may be an array, whose items a plain GetProperty would not return, so it has
    // its own reader.
    ingredients::ReadAlternatePaths(copy, kXMP_NS_XMP_MM, "alternatePaths", &texts.alternatePaths);
  }
  FillFrom(copy, "fileModTime", &texts.lastModifyDate);
  FillFrom(copy, "placedXResolution", &texts.placedXResolution);
  FillFrom(copy, "placedYResolution", &texts.placedYResolution);
  FillFrom(copy, "placedResolutionUnit", &texts.placedResolutionUnit);

  const std::string toText = Text(toPart);
  const std::string fromText = Text(fromPart);
  const TickRange to = ParsePartTimes(toText);
  const TickRange from = ParsePartTimes(fromText);

  // The key joins the instance ID with the start and duration of the to part, so one document
  // placed at two times gets two records.
  const std::string key = ingredients::IngredientKey(texts.instanceID, toText);
  // The arguments after the key follow the order of kStRefFieldNames. They are all C strings, so a
  // swapped pair would still compile; note that the from part comes before the to part here, the
  // reverse of this method's parameters.
  m_ingredientList.emplace(
      key, XMP_internalIngredient(key.c_str(), texts.instanceID.c_str(), texts.documentID.c_str(),
                                  texts.versionID.c_str(), texts.renditionClass.c_str(),
                                  texts.renditionParams.c_str(), texts.manager.c_str(), texts.managerVariant.c_str(),
                                  texts.manageTo.c_str(), texts.manageUI.c_str(), fromText.c_str(), toText.c_str(),
                                  texts.partMapping.c_str(), texts.linkForm.c_str(), texts.linkCategory.c_str(),
                                  texts.filePath.c_str(), texts.alternatePaths.c_str(),
                                  texts.lastModifyDate.c_str(), texts.placedXResolution.c_str(),
                                  texts.placedYResolution.c_str(), texts.placedResolutionUnit.c_str(),
                                  maskMarkers ? "All" : "None"));
  // Without this flag WriteBack would skip the list and the record would never be saved.
  m_hasIngredientDataChanged = true;

  // How the ingredient's time maps onto this document's, and the used
  // window there: the to part's stretch (or the from part's when the to
  // part is open-ended), counted forward. The parts are taken as stored:
  // the record's part mapping does not turn this first level round.
  const std::int64_t span = to.duration != kTimeUnspecified ? to.duration : from.duration;
  // With to at 1000 for 200 and from at 40 for 100, span is 200 and both ranges passed here are
  // 200 long. The from duration of 100 then counts only through FromParts.
  const Placement placement(TickRange{from.start, span}, TickRange{to.start, span},
                            Placement::FromParts(from, to, false).Ratio());
  // Only the temporal calls turn negative durations round beforehand, so the window is made
  // forward here for part strings that came straight from a caller.
  const TickRange clip = TickRange{to.start, span}.Forward();

  if (nested) {
    WalkNestedIngredients(copy, texts.instanceID, placement, clip);
  } else {
    // Everything the ingredient holds in its pantry comes along.
    const XMP_Index count = copy.CountArrayItems(kXMP_NS_XMP_MM, core::kPantry);
    std::string itemPath;
    std::string id;
    for (XMP_Index i = 1; i <= count; ++i) {
      SXMPUtils::ComposeArrayItemPath(kXMP_NS_XMP_MM, core::kPantry, i, &itemPath);
      // GetStructField leaves the string alone when the field is missing, so without this the
      // previous entry's ID would be used again.
      id.clear();
      copy.GetStructField(kXMP_NS_XMP_MM, itemPath.c_str(), kXMP_NS_XMP_MM, core::kInstanceID, &id, nullptr);
      // An entry already in the pantry is kept and not extracted again, so a document shared by
      // several ingredients is taken over once.
      if (m_pantry.find(id) == m_pantry.end()) {
        SXMPMeta document;
        ExtractXMPMetaFromPantry(&document, copy, itemPath.c_str());
        CollectPantryEntries(document);
      }
    }
  }

  // The pantry is flat: the ingredient is filed without its own pantry.
  copy.DeleteProperty(kXMP_NS_XMP_MM, core::kPantry);
  // This has to follow the branch above, whose loop still reads the pantry inside the copy.
  CollectPantryEntries(copy);

  // The new record and entries are part of the metadata, so SXMPDocOps is told that this part has
  // changed.
  XMP_StringPtr metadataPart[1] = {"/metadata"};
  m_xmpDocOpsPtr->NoteChange(metadataPart, 1);
}

// No instance ID or part mapping can be given here; both stay empty, so the worker looks for them
// in the ingredient's XMP. Markers are recorded as "None", and the ingredient's whole pantry comes
// along.
void XMPDocOpsTemporal::AddIngredientXMP(const SXMPMeta& ingredientXMP, const char* toPart, const char* fromPart,
                                         const char* linkForm, const char* linkCategory, const char* filePath,
                                         const char* alternatePaths, const char* lastModifyDate,
                                         const char* placedXResolution, const char* placedYResolution,
                                         const char* placedResolutionUnit) {
  RequireBound("AddIngredientXMP");
  IngredientTexts texts;
  texts.linkForm = Text(linkForm);
  texts.linkCategory = Text(linkCategory);
  texts.filePath = Text(filePath);
  texts.alternatePaths = Text(alternatePaths);
  texts.lastModifyDate = Text(lastModifyDate);
  texts.placedXResolution = Text(placedXResolution);
  texts.placedYResolution = Text(placedYResolution);
  texts.placedResolutionUnit = Text(placedResolutionUnit);
  AddIngredientWorker(ingredientXMP, toPart, fromPart, texts, false, false);
}

void XMPDocOpsTemporal::AddIngredientXMPTemporal(
    const SXMPMeta& ingredientXMP, std::int64_t toStart, std::int64_t toStartRateNum, std::int64_t toStartRateDen,
    std::int64_t toDuration, std::int64_t toDurationRateNum, std::int64_t toDurationRateDen, std::int64_t fromStart,
    std::int64_t fromStartRateNum, std::int64_t fromStartRateDen, std::int64_t fromDuration,
    std::int64_t fromDurationRateNum, std::int64_t fromDurationRateDen, const char* filePath,
    const char* lastModifyDate, const char* partMapping, bool maskMarkers, bool nested) {
  RequireBound("AddIngredientXMPTemporal");
  IngredientTexts texts;
  // A null mapping becomes "linear" at once, which keeps the worker from filling in a partMapping
  // found in the ingredient's XMP.
  texts.partMapping = partMapping != nullptr ? partMapping : "linear";
  texts.instanceID = TopLevelText(ingredientXMP, core::kInstanceID);
  texts.documentID = TopLevelText(ingredientXMP, "DocumentID");
  texts.versionID = TopLevelText(ingredientXMP, "VersionID");
  texts.filePath = Text(filePath);
  texts.lastModifyDate = Text(lastModifyDate);

  // Reversed use is stored as forward stretches and a toggled mapping; two
  // reversals cancel.
  if (MakeForward(&fromStart, &fromDuration)) {
    // Starting from "linear", a backward from stretch alone gives "linear-reversed"; a backward to
    // stretch as well turns it back to "linear".
    ToggleReversed(&texts.partMapping);
  }
  if (MakeForward(&toStart, &toDuration)) {
    ToggleReversed(&texts.partMapping);
  }

  std::string toPart;
  std::string fromPart;
  // The part strings are built only after both stretches were turned, so they agree with the
  // mapping stored beside them.
  CreatePartString(&toPart, toStart, toStartRateNum, toStartRateDen, toDuration, toDurationRateNum,
                   toDurationRateDen, kTimeUnspecified, "");
  CreatePartString(&fromPart, fromStart, fromStartRateNum, fromStartRateDen, fromDuration, fromDurationRateNum,
                   fromDurationRateDen, kTimeUnspecified, "");
  AddIngredientWorker(ingredientXMP, toPart.c_str(), fromPart.c_str(), texts, maskMarkers, nested);
}

void XMPDocOpsTemporal::AddIngredientXMPTemporal(
    const SXMPMeta& ingredientXMP, std::int64_t toStart, std::int64_t toStartRateNum, std::int64_t toStartRateDen,
    std::int64_t toDuration, std::int64_t toDurationRateNum, std::int64_t toDurationRateDen, std::int64_t fromStart,
    std::int64_t fromStartRateNum, std::int64_t fromStartRateDen, std::int64_t fromDuration,
    std::int64_t fromDurationRateNum, std::int64_t fromDurationRateDen, const char* filePath,
    const char* lastModifyDate, const char* partMapping, bool maskMarkers) {
  // The nested walk is off in this form, so everything in the ingredient's pantry is copied
  // without regard to the used time range.
  AddIngredientXMPTemporal(ingredientXMP, toStart, toStartRateNum, toStartRateDen, toDuration, toDurationRateNum,
                           toDurationRateDen, fromStart, fromStartRateNum, fromStartRateDen, fromDuration,
                           fromDurationRateNum, fromDurationRateDen, filePath, lastModifyDate, partMapping,
                           maskMarkers, false);
}

void XMPDocOpsTemporal::AddIngredientXMPTemporal(const SXMPMeta& ingredientXMP, std::int64_t toStart,
                                                 std::int64_t toDuration, std::int64_t fromStart,
                                                 std::int64_t fromDuration, const char* filePath,
                                                 const char* lastModifyDate, const char* partMapping) {
  // All four rates are passed as 1 over 1, and marker masking and the nested walk are off.
  AddIngredientXMPTemporal(ingredientXMP, toStart, 1, 1, toDuration, 1, 1, fromStart, 1, 1, fromDuration, 1, 1,
                           filePath, lastModifyDate, partMapping, false, false);
}

}  // namespace qelchrono
