// The ingredient record and the pantry entry on their own: field access by
// number and the debug printouts.

#include <string>

#include <gtest/gtest.h>

#include <qelchrono/XMP_internalIngredient.h>
#include <qelchrono/XMP_internalPantryEntry.h>

#include "IngredientTestSupport.h"

namespace {

using namespace ingredients_test;
using qelchrono::XMP_internalPantryEntry;
// The tests cast plain ints to this enum, so they can also pass numbers that no enumerator has.
typedef XMP_internalIngredient::_ingredientFieldEnum Field;

// Each constructor argument is "v" plus its position counted from 1, so a field read back by
// number shows at once which argument it came from. An argument moved in the constructor without
// its field number breaks the match.
XMP_internalIngredient NumberedRecord() {
  return XMP_internalIngredient("v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13",
                                "v14", "v15", "v16", "v17", "v18", "v19", "v20", "v21", "v22");
}

TEST(IngredientRecord, FieldsAreSelectedByTheirNumberAndOutsideNumbersSelectNothing) {
  XMP_internalIngredient record = NumberedRecord();
  // The numbers run from 1 to 22, in the order of the constructor arguments: number 11 has to give
  // "v11".
  for (int which = 1; which <= 22; ++which) {
    std::string value;
    record.GetIngredientField(&value, static_cast<Field>(which));
    EXPECT_EQ(value, "v" + std::to_string(which));
  }
  // The loop ties numbers to argument positions only. These two checks tie position 17 to a member
  // and position 18 to an enumerator name.
  EXPECT_EQ(record.m_URI_alternatePaths, "v17");
  EXPECT_EQ(*record.GetIngredientFieldPtr(XMP_internalIngredient::kIngredientField_lastModifyDate), "v18");

  // 0 and 23 sit directly beside the valid range, while -1 and 1000 lie further out.
  for (int outside : {0, 23, -1, 1000}) {
    // The preset text shows that a read with an outside number clears the output instead of
    // leaving it as it was.
    std::string value = "stale";
    record.GetIngredientField(&value, static_cast<Field>(outside));
    EXPECT_EQ(value, "") << outside;
    EXPECT_EQ(record.GetIngredientFieldPtr(static_cast<Field>(outside)), nullptr);
    // A write with an outside number has to be ignored. The comparison with a fresh record after
    // the loop checks this, since a stray write could land in any of the 22 fields.
    record.SetIngredientField(static_cast<Field>(outside), "changed");
  }
  const XMP_internalIngredient untouched = NumberedRecord();
  for (int which = 1; which <= 22; ++which) {
    EXPECT_EQ(*record.GetIngredientFieldPtr(static_cast<Field>(which)),
              *untouched.GetIngredientFieldPtr(static_cast<Field>(which)));
  }

  // Three kinds of input replace "v22", "v16" and "v7": a text, an empty text and a null pointer.
  // Null is accepted and stored as an empty string.
  record.SetIngredientField(XMP_internalIngredient::kIngredientField_maskMarkers, "All");
  record.SetIngredientField(XMP_internalIngredient::kIngredientField_filePath, "");
  record.SetIngredientField(XMP_internalIngredient::kIngredientField_manager, nullptr);
  EXPECT_EQ(record.m_maskMarkers, "All");
  EXPECT_EQ(record.m_URI_filePath, "");
  EXPECT_EQ(record.m_manager, "");
}

TEST(IngredientRecord, DebugDumpPrintsEveryMemberAndTheParsedParts) {
  // Only the arguments at positions 1, 2, 3, 11, 13, 16 and 22 carry text. The source part is
  // filled and the target part is left empty, so the printout shows both a parsed part and the
  // defaults.
  const XMP_internalIngredient record("xmp.iid:a/time:0", "xmp.iid:a", "xmp.did:a", "", "", "", "", "", "", "",
                                      "clip/time:1d2", "", "linear", "", "", "/media/a.mov", "", "", "", "", "",
                                      "None");
  const std::string dump = CapturedOutput([&] { record.debug_Dump(); });
  // "clip/time:1d2" splits into the path "clip", a start of 1 second (254016000000 ticks) and a
  // duration of 2 seconds (508032000000 ticks). The empty target part gives an empty path, start 0
  // and the largest int64 as duration, which alone gets the extra TIME_UNSPECIFIED. Numbers are
  // padded on the left, and that longest one simply runs past the column.
  const std::string expected =
      "      [DEBUG qelchrono::XMP_internalIngredient::debug_Dump()] Entering\n"
      "        m_IngredientKey=         'xmp.iid:a/time:0'\n"
      "        m_instanceID=            'xmp.iid:a'\n"
      "        m_documentID=            'xmp.did:a'\n"
      "        m_versionID=             ''\n"
      "        m_renditionClass=        ''\n"
      "        m_renditionParams=       ''\n"
      "        m_manager=               ''\n"
      "        m_managerVariant=        ''\n"
      "        m_manageTo=              ''\n"
      "        m_manageUI=              ''\n"
      "        m_fromPart=              'clip/time:1d2'\n"
      "                                    m_fromPart.path:'clip'\n"
      "                                    m_fromPart.startTime:'   254016000000'='   1.000000000000000 secs'\n"
      "                                    m_fromPart.startTimeNumerator:'1'\n"
      "                                    m_fromPart.startTimeDenominator:'1'\n"
      "                                    m_fromPart.duration:'   508032000000'='   2.000000000000000 secs'\n"
      "                                    m_fromPart.durationNumerator:'1'\n"
      "                                    m_fromPart.durationDenominator:'1'\n"
      "        m_toPart=                ''\n"
      "                                    m_toPart.path:''\n"
      "                                    m_toPart.startTime:'              0'='   0.000000000000000 secs'\n"
      "                                    m_toPart.startTimeNumerator:'1'\n"
      "                                    m_toPart.startTimeDenominator:'1'\n"
      "                                    m_toPart.duration:'9223372036854775807'='36310201.077313147485256 "
      "secs'='TIME_UNSPECIFIED'\n"
      "                                    m_toPart.durationNumerator:'1'\n"
      "                                    m_toPart.durationDenominator:'1'\n"
      "        m_partMapping=           'linear'\n"
      "        m_linkForm=              ''\n"
      "        m_linkCategory=          ''\n"
      "        m_URI_filePath=          '/media/a.mov'\n"
      "        m_URI_alternatePaths=    ''\n"
      "        m_URI_lastModifyDate=    ''\n"
      "        m_placedXResolution=     ''\n"
      "        m_placedYResolution=     ''\n"
      "        m_placedResolutionUnit=  ''\n"
      "        m_maskMarkers=           'None'\n"
      "      [DEBUG qelchrono::XMP_internalIngredient::debug_Dump()] Exiting\n\n";
  // The whole text is compared, so a changed label, a different padding or a lost blank line at
  // the end fails the test.
  EXPECT_EQ(dump, expected);
}

TEST(PantryEntry, DebugDumpPrintsKeyTheMetadataMembersAddressAndIndex) {
  // The 3 comes back as m_SourcePantryIndex in the printout.
  const XMP_internalPantryEntry entry("xmp.iid:b", MakeDocument("xmp.iid:b"), 3);
  char address[64];
  // The printout shows where the metadata member lies in memory, not its content, so the expected
  // text has to be built at run time from this very entry. The format must agree with the one
  // debug_Dump uses, character for character.
  std::snprintf(address, sizeof address, "0x%8p", static_cast<const void*>(&entry.m_SourceXMPMeta));
  const std::string expected = std::string(
                                   "      [DEBUG qelchrono::XMP_internalPantryEntry::debug_Dump()] Entering\n"
                                   "        m_PantryEntryKey=     'xmp.iid:b'\n"
                                   "        m_SourceXMPMeta=      '") +
                               address +
                               "'\n"
                               "        m_SourcePantryIndex=  '3'\n"
                               "      [DEBUG qelchrono::XMP_internalPantryEntry::debug_Dump()] Exiting\n\n";
  // The same object is dumped here; a copy of the entry would have its member at another address.
  EXPECT_EQ(CapturedOutput([&] { entry.debug_Dump(); }), expected);
}

}  // namespace
