// How Marker texts pass through WriteAllMarkers and ReadAllMarkers: a
// marker's own texts end at their first NUL, cue point texts are written
// whole (and a NUL in them is refused by the toolkit).

#include <qelchrono/MarkerIO.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace {

using qelchrono::CustomMarkerParam;
using qelchrono::Marker;
using qelcore::utility::UTF8to16;

typedef std::vector<boost::shared_ptr<Marker>> Markers;

Marker::UTF16String WithNul(const char* before, const char* after) {
  Marker::UTF16String text = UTF8to16(before);
  text.push_back(u'\0');
  text += UTF8to16(after);
  return text;
}

TEST(MarkerIOText, MarkerTextsEndAtTheirFirstNul) {
  boost::shared_ptr<Marker> marker = boost::make_shared<Marker>();
  marker->SetName(WithNul("name", "lost"));
  marker->SetComment(WithNul("a comment longer than a short string \xC3\xA9", "lost"));
  marker->SetType(WithNul("Type", "lost"));
  marker->SetSpeaker(WithNul("", "lost"));
  marker->SetMarkerID(std::string("id\0lost", 7));
  SXMPMeta xmp;
  qelchrono::WriteAllMarkers({marker}, xmp, 25, 1);

  Markers read;
  qelchrono::ReadAllMarkers(xmp, read);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->GetName(), UTF8to16("name"));
  EXPECT_EQ(read[0]->GetComment(), UTF8to16("a comment longer than a short string \xC3\xA9"));
  EXPECT_EQ(read[0]->GetType(), UTF8to16("Type"));
  EXPECT_TRUE(read[0]->GetSpeaker().empty());
  EXPECT_EQ(read[0]->GetMarkerID(), "id");
}

TEST(MarkerIOText, ANulInACuePointIsRefused) {
  boost::shared_ptr<Marker> marker = boost::make_shared<Marker>();
  marker->SetType(UTF8to16("Type"));
  marker->SetCuePointList({CustomMarkerParam(UTF8to16("key"), WithNul("value", "more"))});
  SXMPMeta xmp;
  try {
    qelchrono::WriteAllMarkers({marker}, xmp, 25, 1);
    FAIL() << "a NUL in a cue point value was written";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadUnicode);
  }
}

}  // namespace
