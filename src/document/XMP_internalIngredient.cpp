// The ingredient record: field access by number and its debug printout.

#include <qelchrono/XMP_internalIngredient.h>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "time/TickDump.h"

#include <cinttypes>
#include <cstdio>

namespace qelchrono {

namespace {

// Turns a null C string into an empty one, since building or assigning a std::string from a null
// pointer is undefined. The constructor and SetIngredientField pass each incoming text through
// here, which is why both accept null.
const char* Text(const char* value) { return value != nullptr ? value : ""; }

// Prints a part string's parsed form under the label ("m_fromPart" or
// "m_toPart"): path, start, start rate, duration, duration rate.
void DumpPart(const char* label, const std::string& part) {
  // The outputs hold defined values before the parser runs: start 0, rates 1/1 and an unspecified
  // duration. The prints below thus read no uninitialised number, even if the parser leaves one of
  // them alone.
  std::int64_t start = 0;
  std::int64_t startNumerator = 1;
  std::int64_t startDenominator = 1;
  std::int64_t duration = kTickUnspecified;
  std::int64_t durationNumerator = 1;
  std::int64_t durationDenominator = 1;
  std::string path;
  // The part goes in as a C string, so it is read up to its first NUL at most. The same
  // kTickUnspecified that duration starts from is passed in as well, next to the path.
  XMPDocOpsTemporal::ParsePart(part.c_str(), &start, &startNumerator, &startDenominator, &duration,
                               &durationNumerator, &durationDenominator, kTickUnspecified, &path);
  const char* indent = "                                    ";
  std::printf("%s%s.path:'%s'\n", indent, label, path.c_str());
  // The label ends without a line break and the next print starts a new label, so ending the line
  // is left to PrintTickTime. The duration below works the same way.
  std::printf("%s%s.startTime:", indent, label);
  ticks::PrintTickTime(start);
  // The cast makes the argument match %lld on platforms where std::int64_t is long and not long
  // long; printf cannot convert a variadic argument itself.
  std::printf("%s%s.startTimeNumerator:'%lld'\n", indent, label, static_cast<long long>(startNumerator));
  std::printf("%s%s.startTimeDenominator:'%lld'\n", indent, label, static_cast<long long>(startDenominator));
  std::printf("%s%s.duration:", indent, label);
  ticks::PrintTickTime(duration);
  std::printf("%s%s.durationNumerator:'%lld'\n", indent, label, static_cast<long long>(durationNumerator));
  std::printf("%s%s.durationDenominator:'%lld'\n", indent, label, static_cast<long long>(durationDenominator));
}

}  // namespace

// The texts are copied, so the arguments need to live only for the call. All parameters share one
// type, so the compiler does not notice two that are swapped; callers must keep to this order. A
// null argument is stored as an empty text, and the two cannot be told apart afterwards.
XMP_internalIngredient::XMP_internalIngredient(
    const char* ingredientKey, const char* instanceID, const char* documentID, const char* versionID,
    const char* renditionClass, const char* renditionParams, const char* manager, const char* managerVariant,
    const char* manageTo, const char* manageUI, const char* fromPart, const char* toPart, const char* partMapping,
    const char* linkForm, const char* linkCategory, const char* filePath, const char* alternatePaths,
    const char* lastModifyDate, const char* placedXResolution, const char* placedYResolution,
    const char* placedResolutionUnit, const char* maskMarkers)
    : m_IngredientKey(Text(ingredientKey)),
      m_instanceID(Text(instanceID)),
      m_documentID(Text(documentID)),
      m_versionID(Text(versionID)),
      m_renditionClass(Text(renditionClass)),
      m_renditionParams(Text(renditionParams)),
      m_manager(Text(manager)),
      m_managerVariant(Text(managerVariant)),
      m_manageTo(Text(manageTo)),
      m_manageUI(Text(manageUI)),
      m_fromPart(Text(fromPart)),
      m_toPart(Text(toPart)),
      m_partMapping(Text(partMapping)),
      m_linkForm(Text(linkForm)),
      m_linkCategory(Text(linkCategory)),
      m_URI_filePath(Text(filePath)),
      m_URI_alternatePaths(Text(alternatePaths)),
      m_URI_lastModifyDate(Text(lastModifyDate)),
      m_placedXResolution(Text(placedXResolution)),
      m_placedYResolution(Text(placedYResolution)),
      m_placedResolutionUnit(Text(placedResolutionUnit)),
      m_maskMarkers(Text(maskMarkers)) {}

// The one place that maps a field number to its member; both getters and the setter go through it,
// so a new field becomes reachable by adding its case here. The pointer leads into this record and
// is valid no longer than the record itself.
std::string* XMP_internalIngredient::FieldPtr(int which) {
  switch (which) {
    case kIngredientField_IngredientKey: return &m_IngredientKey;
    case kIngredientField_instanceID: return &m_instanceID;
    case kIngredientField_documentID: return &m_documentID;
    case kIngredientField_versionID: return &m_versionID;
    case kIngredientField_renditionClass: return &m_renditionClass;
    case kIngredientField_renditionParams: return &m_renditionParams;
    case kIngredientField_manager: return &m_manager;
    case kIngredientField_managerVariant: return &m_managerVariant;
    case kIngredientField_manageTo: return &m_manageTo;
    case kIngredientField_manageUI: return &m_manageUI;
    case kIngredientField_fromPart: return &m_fromPart;
    case kIngredientField_toPart: return &m_toPart;
    case kIngredientField_partMapping: return &m_partMapping;
    case kIngredientField_linkForm: return &m_linkForm;
    case kIngredientField_linkCategory: return &m_linkCategory;
    case kIngredientField_filePath: return &m_URI_filePath;
    case kIngredientField_alternatePaths: return &m_URI_alternatePaths;
    case kIngredientField_lastModifyDate: return &m_URI_lastModifyDate;
    case kIngredientField_placedXResolution: return &m_placedXResolution;
    case kIngredientField_placedYResolution: return &m_placedYResolution;
    case kIngredientField_placedResolutionUnit: return &m_placedResolutionUnit;
    case kIngredientField_maskMarkers: return &m_maskMarkers;
    // A number without a field gives null, which each caller has to handle: GetIngredientFieldPtr
    // passes it on, GetIngredientField empties its output and SetIngredientField does nothing.
    default: return nullptr;
  }
}

// The const_cast lets the const getter share the switch in FieldPtr. FieldPtr takes an address and
// writes nothing, and the result is const again, so the record stays unchanged. The caller sees
// later changes to the field through the pointer; GetIngredientField gives a copy instead.
const std::string* XMP_internalIngredient::GetIngredientFieldPtr(_ingredientFieldEnum which) const {
  return const_cast<XMP_internalIngredient*>(this)->FieldPtr(which);
}

void XMP_internalIngredient::GetIngredientField(std::string* out, _ingredientFieldEnum which) const {
  if (out == nullptr) {
    return;
  }
  const std::string* field = GetIngredientFieldPtr(which);
  // An unknown field empties the output, so that a string reused over several calls does not keep
  // the text of the field read before.
  if (field == nullptr) {
    out->clear();
  } else {
    *out = *field;
  }
}

// A null value empties the field. An unknown field number is ignored without any sign to the
// caller.
void XMP_internalIngredient::SetIngredientField(_ingredientFieldEnum which, const char* value) {
  if (std::string* field = FieldPtr(which)) {
    field->assign(Text(value));
  }
}

// The texts are passed as arguments and not as the format, so a percent sign in a field is printed
// as it stands.
void XMP_internalIngredient::debug_Dump() const {
  std::fflush(stdout);
  std::printf("      [DEBUG qelchrono::XMP_internalIngredient::debug_Dump()] Entering\n");
  std::printf("        m_IngredientKey=         '%s'\n", m_IngredientKey.c_str());
  std::printf("        m_instanceID=            '%s'\n", m_instanceID.c_str());
  std::printf("        m_documentID=            '%s'\n", m_documentID.c_str());
  std::printf("        m_versionID=             '%s'\n", m_versionID.c_str());
  std::printf("        m_renditionClass=        '%s'\n", m_renditionClass.c_str());
  std::printf("        m_renditionParams=       '%s'\n", m_renditionParams.c_str());
  std::printf("        m_manager=               '%s'\n", m_manager.c_str());
  std::printf("        m_managerVariant=        '%s'\n", m_managerVariant.c_str());
  std::printf("        m_manageTo=              '%s'\n", m_manageTo.c_str());
  std::printf("        m_manageUI=              '%s'\n", m_manageUI.c_str());
  std::printf("        m_fromPart=              '%s'\n", m_fromPart.c_str());
  // The part is shown twice, first as stored and then as ParsePart reads it, so that a part string
  // that is understood differently than expected shows up here.
  DumpPart("m_fromPart", m_fromPart);
  std::printf("        m_toPart=                '%s'\n", m_toPart.c_str());
  DumpPart("m_toPart", m_toPart);
  std::printf("        m_partMapping=           '%s'\n", m_partMapping.c_str());
  std::printf("        m_linkForm=              '%s'\n", m_linkForm.c_str());
  std::printf("        m_linkCategory=          '%s'\n", m_linkCategory.c_str());
  std::printf("        m_URI_filePath=          '%s'\n", m_URI_filePath.c_str());
  std::printf("        m_URI_alternatePaths=    '%s'\n", m_URI_alternatePaths.c_str());
  std::printf("        m_URI_lastModifyDate=    '%s'\n", m_URI_lastModifyDate.c_str());
  std::printf("        m_placedXResolution=     '%s'\n", m_placedXResolution.c_str());
  std::printf("        m_placedYResolution=     '%s'\n", m_placedYResolution.c_str());
  std::printf("        m_placedResolutionUnit=  '%s'\n", m_placedResolutionUnit.c_str());
  std::printf("        m_maskMarkers=           '%s'\n", m_maskMarkers.c_str());
  std::printf("      [DEBUG qelchrono::XMP_internalIngredient::debug_Dump()] Exiting\n\n");
  // Hands the printout to the system at once, so that it is not lost in the buffer when the
  // process aborts soon after.
  std::fflush(stdout);
}

}  // namespace qelchrono
