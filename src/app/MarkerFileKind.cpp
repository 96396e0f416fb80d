#include <qelchrono/MarkerFileKind.h>

#include <filesystem>

#include <qelmedia/InputFile.h>
#include <qelmedia/MediaFile.h>
#include <utf8.h>

namespace qelchrono {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Text when it holds no NUL and is valid UTF-8 (a character cut by the end
// of the head counts as valid).
bool IsText(std::string_view head, bool cut) {
  if (head.find('\0') != std::string_view::npos) return false;
  const auto invalid = utf8::find_invalid(head.begin(), head.end());
  return invalid == head.end() || (cut && head.end() - invalid < 4);
}

MarkerFileType Interchange(const char* description, const char* extension) {
  return {MarkerFileKind::kInterchange, description, extension};
}

}  // namespace

MarkerFileType DetectMarkerFile(std::string_view bytes) {
  constexpr std::size_t kHead = 4096;
  std::string_view head = bytes.substr(0, kHead);
  if (!IsText(head, bytes.size() > kHead)) {
    const qelmedia::MediaFormat format = qelmedia::DetectFormat(head);
    if (format != qelmedia::MediaFormat::kUnknown && format != qelmedia::MediaFormat::kXmpSidecar)
      return {MarkerFileKind::kMedia, qelmedia::DescribeFormat(format), ""};
    const std::string other = qelmedia::DescribeOtherMedia(head);
    if (!other.empty()) return {MarkerFileKind::kMedia, other, ""};
    // Any other bytes are read as a list: its reader names the record and
    // field that holds the NUL or the invalid UTF-8.
    return {};
  }
  if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::string_view text = head.substr(first);
  if (StartsWith(text, ";FFMETADATA")) return {MarkerFileKind::kFfmetadata, "an FFmpeg metadata file", ""};
  if (StartsWith(text, "WEBVTT")) return Interchange("a WebVTT file", ".vtt");
  if (StartsWith(text, "TITLE:")) return Interchange("an EDL", ".edl");
  if (text[0] == '{' && text.find("\"OTIO_SCHEMA\"") != std::string_view::npos)
    return Interchange("an OpenTimelineIO file", ".otio");
  if (text[0] == '<') {
    if (text.find("<fcpxml") != std::string_view::npos) return Interchange("an FCPXML file", ".fcpxml");
    if (text.find("<xmeml") != std::string_view::npos) return Interchange("an FCP 7 XML file", ".xml");
    for (const char* mark : {"<?xpacket", "<x:xmpmeta", "<x:xapmeta", "<rdf:RDF"})
      if (text.find(mark) != std::string_view::npos) return {MarkerFileKind::kXmp, "an XMP packet", ""};
    return {MarkerFileKind::kOtherXml, "an XML file", ""};
  }
  return {};
}

MarkerFileType DetectMarkerFileAt(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  // Through the bounded reader; a file it cannot read tells nothing.
  std::string head;
  try {
    head = qelmedia::ReadFileHead(path, 8192);
  } catch (const qelmedia::InputFileError&) {
    return {};
  }
  return DetectMarkerFile(head);
}

std::string NotAMarkerListMessage(const MarkerFileType& source, const std::string& displayName) {
  if (source.kind == MarkerFileKind::kMarkerList) return "";
  std::string message = displayName + " is " + source.description + ", not a marker list (JSON or CSV)";
  // Media files with chapters are read as their chapters before this.
  if (source.kind == MarkerFileKind::kMedia) message += " nor a file holding chapters";
  // Interchange files are read by their extension (SetMarkersFromFile).
  if (source.kind == MarkerFileKind::kInterchange)
    message += "; name it " + source.extension + " to read it as " + source.description;
  return message;
}

}  // namespace qelchrono
