#include <qelchrono/InterchangeImport.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTrack.h>

#include "interchange/RationalTicks.h"
#include "time/ExternalTimeString.h"

namespace qelchrono {
namespace {

std::string Extension(const std::string& fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t slash = fileName.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = fileName.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension;
}

// Whether ticks, stored as a frame count at rate, read back as the same
// ticks. A whole number of frames is not enough: at a rate finer than the
// tick rate a stored frame count converts back at whole ticks per frame
// (none, there), as every stored time always has.
bool ReadsBackExactly(std::int64_t ticks, interchange::FrameRate rate) {
  std::string text;
  ticks::AppendTimeText(&text, ticks, rate.numerator, rate.denominator, XMPDocOpsTemporal::kTicksPerSecond, true);
  return ticks::TimeTextToTicks(text, rate.numerator, rate.denominator, XMPDocOpsTemporal::kTicksPerSecond, nullptr,
                                nullptr) == ticks;
}

}  // namespace

bool InterchangeImport::IsInterchangeFile(const std::string& fileName) {
  const std::string extension = Extension(fileName);
  return extension == "otio" || extension == "edl" || extension == "fcpxml" || extension == "fcpxmld" ||
         extension == "xml" || extension == "vtt";
}

std::string InterchangeImport::TextFile(const std::string& fileName) {
  std::string name = fileName;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  if (Extension(name) != "fcpxmld") return fileName;
  std::error_code error;
  if (!std::filesystem::is_directory(name, error)) return fileName;
  return name + "/Info.fcpxml";
}

std::vector<InterchangeMarker> InterchangeImport::Read(const std::string& fileName, const std::string& text) {
  return Read(fileName, text, ReadOptions());
}

std::vector<InterchangeMarker> InterchangeImport::Read(const std::string& fileName, const std::string& text,
                                                       const ReadOptions& options) {
  std::string name = fileName;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::string extension = Extension(name);
  const bool rateGiven = options.rateNumerator != 0 || options.rateDenominator != 0;
  if (rateGiven && extension != "edl" && IsInterchangeFile(name))
    throw XMP_Error(kXMPErr_BadParam, "a rate applies to an EDL only: the other formats carry their own");
  if (extension == "otio") return ReadOTIO(text);
  if (extension == "edl") return ReadEDL(text, options);
  if (extension == "fcpxml" || extension == "fcpxmld") return ReadFCPXML(text);
  if (extension == "xml") return ReadFCP7XML(text);
  if (extension == "vtt") return ReadWebVTT(text);
  const std::string message = "not an interchange file (.otio, .edl, .fcpxml, .fcpxmld, .xml, .vtt): " + fileName;
  throw XMP_Error(kXMPErr_BadParam, message.c_str());
}

void InterchangeImport::WriteTracks(SXMPMeta& document, const std::vector<InterchangeMarker>& markers) {
  // Texts are written whole or refused, before anything changes: the track
  // records are built from C texts, which would end at a NUL.
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const std::pair<const char*, const std::string*> texts[] = {
        {"name", &markers[i].name}, {"comment", &markers[i].comment}, {"type", &markers[i].type},
        {"marker ID", &markers[i].markerID}};
    for (const auto& [field, text] : texts) {
      if (text->find('\0') != std::string::npos) {
        const std::string message =
            "interchange marker " + std::to_string(i + 1) + ": the " + field + " holds a NUL character";
        throw XMP_Error(kXMPErr_BadUnicode, message.c_str());
      }
    }
  }
  // Per type, the frame rate most of its markers came at: the track's.
  std::vector<std::string> types;
  std::map<std::string, std::map<std::pair<std::int64_t, std::int64_t>, std::size_t>> rateVotes;
  for (const auto& marker : markers) {
    if (std::find(types.begin(), types.end(), marker.type) == types.end()) types.push_back(marker.type);
    ++rateVotes[marker.type][{marker.rateNumerator, marker.rateDenominator}];
  }
  XMPDocOpsTemporal temporal;
  temporal.OpenXMP(&document, "", 0);
  temporal.DeleteAllTracks();
  for (const std::string& type : types) {
    const auto& votes = rateVotes[type];
    // A frame rate wins over ticks: ticks only say that no frame rate fits.
    const auto best = std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) {
      const bool aTicks = a.first.first == interchange::kTicksPerSecond && a.first.second == 1;
      const bool bTicks = b.first.first == interchange::kTicksPerSecond && b.first.second == 1;
      if (aTicks != bTicks) return aTicks;
      return a.second < b.second;
    });
    XMPTrack track(type.c_str(), type.c_str(), best->first.first, best->first.second);
    for (const auto& marker : markers) {
      if (marker.type != type) continue;
      // Each marker keeps the rate its times are exact at; one that is not
      // a whole frame of it (a caller's choice), or whose frame count would
      // read back as another time, goes in ticks.
      interchange::FrameRate rate{marker.rateNumerator, marker.rateDenominator};
      if (rate.numerator <= 0 || rate.denominator <= 0 || !interchange::IsWholeFrames(marker.start, rate) ||
          !interchange::IsWholeFrames(marker.duration, rate) || !ReadsBackExactly(marker.start, rate) ||
          !ReadsBackExactly(marker.duration, rate))
        rate = interchange::kTickRate;
      track.AddMarker(XMPTemporalMetadataInfo(marker.name.c_str(), marker.comment.c_str(), marker.start,
                                              rate.numerator, rate.denominator, marker.duration, rate.numerator,
                                              rate.denominator, type.c_str(), "", "", "", {}, "", "",
                                              marker.markerID.empty() ? nullptr : marker.markerID.c_str(), nullptr));
    }
    temporal.AddTrack(type.c_str(), track);
  }
  temporal.NoteChange("/metadata");
  temporal.PrepareForSave("", 0);
}

}  // namespace qelchrono
