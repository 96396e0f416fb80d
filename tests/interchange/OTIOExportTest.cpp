// The OpenTimelineIO export of the sample: markers on the stack at their
// clipped starts, clips where OpenTimelineIO's range_in_parent puts them,
// and the serialization OpenTimelineIO 0.17 writes.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include <qelchrono/OTIOExport.h>

#include "InterchangeTestSupport.h"

namespace {

using nlohmann::json;
using namespace interchange_test;

json ExportSample(const qelchrono::CollectRequest& request = {}) {
  return json::parse(qelchrono::OTIOExport::Write(LoadSample(), request));
}

std::int64_t Ticks(const json& time) {
  EXPECT_EQ(time["OTIO_SCHEMA"], "RationalTime.1");
  return RationalTimeTicks(time["value"].get<double>(), time["rate"].get<double>());
}

TEST(OTIOExport, SampleMarkersSitOnTheStackAtTheirClippedStarts) {
  const json timeline = ExportSample();
  const auto collected = CollectMarkers(LoadSample());
  const json& markers = timeline["tracks"]["markers"];
  ASSERT_EQ(markers.size(), collected.size());
  ASSERT_EQ(collected.size(), 12u);

  // The record JSON the tool prints for each marker, in collection order.
  std::vector<json> records;
  const auto run = cli_test::RunTool({"collect", cli_test::SamplePath(), "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& line : cli_test::Lines(run.out)) {
    json record = json::parse(line);
    if (record["form"] == "MarkerReportback") records.push_back(record);
  }
  ASSERT_EQ(records.size(), collected.size());

  const std::map<std::string, std::string> colors = {{"Chapter", "RED"}, {"Cue", "GREEN"}, {"Comment", "BLUE"}};
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const json& marker = markers[i];
    SCOPED_TRACE(collected[i].name);
    EXPECT_EQ(marker["OTIO_SCHEMA"], "Marker.2");
    EXPECT_EQ(marker["name"], collected[i].name);
    const std::int64_t start = Ticks(marker["marked_range"]["start_time"]);
    const std::int64_t length = Ticks(marker["marked_range"]["duration"]);
    EXPECT_EQ(start, collected[i].spanStart);
    EXPECT_EQ(length, collected[i].spanLength);
    // A marker that runs backwards ends where it was collected.
    EXPECT_EQ(collected[i].clippedDuration < 0 ? start + length : start, collected[i].clippedStart);
    EXPECT_EQ(marker["color"], colors.at(collected[i].type));
    EXPECT_EQ(marker["metadata"]["qelchrono"], records[i]);
  }
  // Whole frames stay at the marker's rate; others fall back to ticks.
  EXPECT_EQ(markers[4]["marked_range"]["start_time"]["rate"], 25.0);       // Takeoff, 10 s
  EXPECT_EQ(markers[4]["marked_range"]["start_time"]["value"], 250.0);
  EXPECT_EQ(markers[1]["marked_range"]["start_time"]["rate"], 254016000000.0);  // Wave hits, 0.991 s
}

// range_in_parent computed here from the serialized track alone: an item
// starts where the durations of the items before it end.
TEST(OTIOExport, EveryClipsRangeInParentIsItsPlace) {
  const json timeline = ExportSample();
  struct Found {
    std::int64_t start, length, sourceStart;
    std::size_t track;
    json effects;
  };
  std::map<std::string, Found> clips;
  const json& tracks = timeline["tracks"]["children"];
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    EXPECT_EQ(tracks[t]["OTIO_SCHEMA"], "Track.1");
    std::int64_t cursor = 0;
    for (const json& item : tracks[t]["children"]) {
      const std::int64_t length = Ticks(item["source_range"]["duration"]);
      if (item["OTIO_SCHEMA"] == "Clip.2")
        clips[item["name"]] = {cursor, length, Ticks(item["source_range"]["start_time"]), t, item["effects"]};
      else
        EXPECT_EQ(item["OTIO_SCHEMA"], "Gap.1");
      cursor += length;
    }
  }
  ASSERT_EQ(clips.size(), SamplePlacements().size());
  for (const auto& expected : SamplePlacements()) {
    SCOPED_TRACE(expected.title);
    ASSERT_TRUE(clips.count(expected.title));
    const Found& clip = clips[expected.title];
    EXPECT_EQ(clip.start, Seconds(expected.place));
    EXPECT_EQ(clip.length, Seconds(expected.length));
    EXPECT_EQ(clip.sourceStart, Seconds(expected.fromStart));
    if (expected.speed == 1.0) {
      EXPECT_TRUE(clip.effects.empty());
    } else {
      ASSERT_EQ(clip.effects.size(), 1u);
      EXPECT_EQ(clip.effects[0]["OTIO_SCHEMA"], "LinearTimeWarp.1");
      EXPECT_EQ(clip.effects[0]["time_scalar"], expected.speed);
    }
  }
  // The nested clip lies inside the interview's stretch: a track below it.
  EXPECT_GT(clips["Drone flyover"].track, clips["Interview: Ana"].track);
}

TEST(OTIOExport, WindowAndMarkerTypesNarrowTheTimeline) {
  qelchrono::CollectRequest request;
  request.start = 10 * kTicks;
  request.duration = 21 * kTicks;  // to 31 s, past Question 1 at 30 s
  request.markerTypes = {"Chapter", "Comment"};
  const json timeline = ExportSample(request);
  std::vector<std::string> names;
  for (const json& marker : timeline["tracks"]["markers"]) names.push_back(marker["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Ana's story", "Question 1"}));
}

void CollectSchemaKeys(const json& node, std::map<std::string, std::set<std::string>>& keys) {
  if (node.is_object()) {
    if (node.contains("OTIO_SCHEMA"))
      for (const auto& [key, value] : node.items()) keys[node["OTIO_SCHEMA"]].insert(key);
    for (const auto& [key, value] : node.items())
      if (key != "metadata") CollectSchemaKeys(value, keys);
  } else if (node.is_array()) {
    for (const json& item : node) CollectSchemaKeys(item, keys);
  }
}

TEST(OTIOExport, WritesOnlyTheSchemasOfOpenTimelineIO017) {
  std::map<std::string, std::set<std::string>> ours;
  CollectSchemaKeys(ExportSample(), ours);
  const std::set<std::string> known = {"Timeline.1", "Stack.1",        "Track.1",       "Clip.2",
                                       "Gap.1",      "Marker.2",       "RationalTime.1", "TimeRange.1",
                                       "ExternalReference.1", "MissingReference.1", "LinearTimeWarp.1"};
  for (const auto& [schema, keys] : ours) EXPECT_TRUE(known.count(schema)) << schema;
  EXPECT_EQ(ours["LinearTimeWarp.1"], (std::set<std::string>{"OTIO_SCHEMA", "metadata", "name", "effect_name",
                                                             "time_scalar"}));
}

// Every object carries exactly the fields OpenTimelineIO itself wrote for
// its schema in the reference files.
TEST(OTIOExport, FieldsMatchTheReferenceFilesSchemaBySchema) {
  REQUIRE_INTERCHANGE_DIR();
  std::map<std::string, std::set<std::string>> ours, reference;
  CollectSchemaKeys(ExportSample(), ours);
  CollectSchemaKeys(json::parse(cli_test::ReadFile(InterchangeDir() / "sequence.otio")), reference);
  ASSERT_GE(reference.size(), 8u);
  for (const auto& [schema, keys] : reference) {
    ASSERT_TRUE(ours.count(schema)) << schema;
    EXPECT_EQ(ours[schema], keys) << schema;
  }
}

}  // namespace

namespace {

// What the caller knows of the media: a relative file path read from the
// document's folder becomes an absolute file:// URL, and a file whose length
// is known gives its clip's reference an available_range of that length.
TEST(OTIOExport, MediaDurationsAndAbsoluteUrlsFromTheCaller) {
  qelchrono::OTIOExportOptions options;
  options.baseFolder = "/media/coast line";
  options.mediaDuration = [](const std::string& path) -> std::optional<std::int64_t> {
    if (path == "beach-walk.mp4") return 100 * kTicks;
    return std::nullopt;
  };
  const json written = json::parse(qelchrono::OTIOExport::Write(LoadSample(), {}, options));
  std::size_t known = 0, clips = 0;
  for (const auto& track : written["tracks"]["children"])
    for (const auto& item : track["children"]) {
      if (item["OTIO_SCHEMA"] != "Clip.2") continue;
      ++clips;
      const json& reference = item["media_references"]["DEFAULT_MEDIA"];
      ASSERT_EQ(reference["OTIO_SCHEMA"], "ExternalReference.1");
      EXPECT_EQ(reference["target_url"].get<std::string>().rfind("file:///media/coast%20line/", 0), 0u)
          << reference["target_url"];
      if (reference["target_url"] != "file:///media/coast%20line/beach-walk.mp4") {
        EXPECT_TRUE(reference["available_range"].is_null());
        continue;
      }
      ++known;
      const json& range = reference["available_range"];
      EXPECT_EQ(range["start_time"]["value"].get<double>(), 0.0);
      EXPECT_EQ(range["duration"]["value"].get<double>() / range["duration"]["rate"].get<double>(), 100.0);
    }
  EXPECT_EQ(clips, 4u);
  EXPECT_EQ(known, 1u);
}

}  // namespace
