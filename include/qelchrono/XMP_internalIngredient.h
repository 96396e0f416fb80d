#ifndef QELCHRONO_XMP_INTERNALINGREDIENT_H
#define QELCHRONO_XMP_INTERNALINGREDIENT_H

#include <string>

#include <qelchrono/Export.h>

namespace qelchrono {

// One item of a document's xmpMM:Ingredients array: which document was used
// (its IDs), which stretch of it ("fromPart"), where that stretch sits in the
// composed document ("toPart"), how time maps ("partMapping") and whether the
// ingredient's markers are hidden ("maskMarkers"). Every member is plain UTF-8
// text; empty means absent. The key is the record's place in the document's
// ingredient list and is never written to XMP.
class QELCHRONO_API XMP_internalIngredient {
 public:
  // Selects a member by its position (1 = key ... 22 = maskMarkers). The
  // underlying type is fixed so that any int (0, 23, -1 ...) is a valid value
  // to pass: the accessors treat values outside 1...22 as selecting nothing.
  enum _ingredientFieldEnum : int {
    kIngredientField_IngredientKey = 1,
    kIngredientField_instanceID = 2,
    kIngredientField_documentID = 3,
    kIngredientField_versionID = 4,
    kIngredientField_renditionClass = 5,
    kIngredientField_renditionParams = 6,
    kIngredientField_manager = 7,
    kIngredientField_managerVariant = 8,
    kIngredientField_manageTo = 9,
    kIngredientField_manageUI = 10,
    kIngredientField_fromPart = 11,
    kIngredientField_toPart = 12,
    kIngredientField_partMapping = 13,
    kIngredientField_linkForm = 14,
    kIngredientField_linkCategory = 15,
    kIngredientField_filePath = 16,
    kIngredientField_alternatePaths = 17,
    kIngredientField_lastModifyDate = 18,
    kIngredientField_placedXResolution = 19,
    kIngredientField_placedYResolution = 20,
    kIngredientField_placedResolutionUnit = 21,
    kIngredientField_maskMarkers = 22
  };

  // All 22 texts in member order; each must be a NUL-terminated text (a null
  // pointer is taken as ""). The record is a plain copyable value with no
  // link back to the document whose list holds it.
  XMP_internalIngredient(const char* ingredientKey, const char* instanceID, const char* documentID,
                         const char* versionID, const char* renditionClass, const char* renditionParams,
                         const char* manager, const char* managerVariant, const char* manageTo,
                         const char* manageUI, const char* fromPart, const char* toPart,
                         const char* partMapping, const char* linkForm, const char* linkCategory,
                         const char* filePath, const char* alternatePaths, const char* lastModifyDate,
                         const char* placedXResolution, const char* placedYResolution,
                         const char* placedResolutionUnit, const char* maskMarkers);

  // Copies the selected member into *out; a selector outside 1...22 gives "".
  void GetIngredientField(std::string* out, _ingredientFieldEnum which) const;
  // Replaces the selected member (null is taken as ""); a selector outside
  // 1...22 changes nothing. Changing the key does not move the record in its
  // list; call XMPDocOpsTemporal::IngredientListChanged() so the edit is saved.
  void SetIngredientField(_ingredientFieldEnum which, const char* value);

  // Prints the 22 members to standard output (the two parts also parsed into
  // path, start, duration and rates), framed by an Entering and an Exiting
  // line.
  void debug_Dump() const;

  // Pointer to the selected member, or null outside 1...22.
  const std::string* GetIngredientFieldPtr(_ingredientFieldEnum which) const;

  std::string m_IngredientKey;
  std::string m_instanceID;
  std::string m_documentID;
  std::string m_versionID;
  std::string m_renditionClass;
  std::string m_renditionParams;
  std::string m_manager;
  std::string m_managerVariant;
  std::string m_manageTo;
  std::string m_manageUI;
  std::string m_fromPart;
  std::string m_toPart;
  std::string m_partMapping;
  std::string m_linkForm;
  std::string m_linkCategory;
  std::string m_URI_filePath;
  // stRef:alternatePaths. Files commonly hold it as an array (rdf:Seq) of
  // URIs rather than as a text. Such an array (of any form) is read as its
  // items, each followed by "\n" ("a\nb\n"; an item that is not a simple
  // value counts as ""), and a text holding a "\n" is written back as an
  // rdf:Seq of its lines (cut at every "\n", a last empty line dropped), so
  // the paths and their order survive reading and writing. A text without
  // "\n" is read and written as a simple text.
  std::string m_URI_alternatePaths;
  std::string m_URI_lastModifyDate;
  std::string m_placedXResolution;
  std::string m_placedYResolution;
  std::string m_placedResolutionUnit;
  std::string m_maskMarkers;

 private:
  std::string* FieldPtr(int which);
};

}  // namespace qelchrono

#endif
