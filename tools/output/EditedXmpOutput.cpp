/*
 * Decides whether edited XMP goes into a media file or out as a plain packet, and writes it.
 * WriteEditedXmp does not compare formats itself, so CheckOutputFormat has to run before it: for
 * an input that is not writable media it would put the bare packet into whatever file the output
 * names.
 */
#include "output/EditedXmpOutput.h"

#include <qelmedia/AtomicFile.h>
#include <qelmedia/MediaFile.h>

#include "app/CommandSupport.h"
#include "output/AtomicFile.h"

namespace qelchrono::tool {
namespace {

using qelmedia::MediaFormat;

// Whether the output is the media file itself rather than a sidecar.
bool WritesMedia(const XmpInput& input, const std::string& out) {
  if (out == "-" || !input.IsWritableMedia()) return false;
  // An unknown extension still counts as media here, so an output without a familiar suffix gets a
  // full copy in the input's format.
  return qelmedia::FormatForExtension(out) != MediaFormat::kXmpSidecar;
}

std::string Describe(MediaFormat format) {
  switch (format) {
    case MediaFormat::kXmpSidecar: return "an XMP sidecar";
    case MediaFormat::kUnknown: return "a file of unknown format";
    default: return std::string("a ") + qelmedia::FormatName(format) + " file";
  }
}

}  // namespace

void RefuseReadOnlyMedia(const XmpInput& input) {
  // Unknown and sidecar inputs pass, as there is no media format to refuse.
  if (input.format == MediaFormat::kUnknown || input.format == MediaFormat::kXmpSidecar || input.IsWritableMedia())
    return;
  std::string label = qelmedia::FormatName(input.format);
  for (char& c : label) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  throw OutputError(input.displayName + ": " + label + ": writing XMP is not supported; write a sidecar with -o OUT.xmp");
}

void CheckOutputFormat(const XmpInput& input, const std::string& out) {
  if (out == "-") return;
  const MediaFormat named = qelmedia::FormatForExtension(out);
  if (named == MediaFormat::kUnknown || named == MediaFormat::kXmpSidecar) return;
  // Comes before the mismatch error, so a read-only input with an output of its own format is told
  // that writing is unsupported rather than that the formats differ.
  if (qelmedia::SameFormatFamily(named, input.format)) RefuseReadOnlyMedia(input);
  if (input.IsWritableMedia() && qelmedia::SameFormatFamily(named, input.format)) return;
  throw UsageError(out + " names " + Describe(named) + ", but " + input.displayName + " is " +
                   Describe(input.format) +
                   (input.IsWritableMedia() ? "; write the same format, or a sidecar with -o OUT.xmp"
                                            : "; write a sidecar with -o OUT.xmp"));
}

void WriteEditedXmp(const XmpInput& input, const std::string& out, const SXMPMeta& meta) {
  // Serialized before any output is opened, so a failure here leaves the destination alone.
  const std::string packet = SerializeSidecar(meta, input.displayName);
  if (!WritesMedia(input, out)) return WriteOutput(out, packet);
  try {
    // Standard input cannot be read again, so the packet is replaced in the bytes kept from it;
    // otherwise the library works from the input's path.
    if (input.path == "-")
      qelmedia::WriteFileAtomically(out, qelmedia::ReplaceXmpPacketInBytes(input.stdinBytes, packet));
    else
      qelmedia::WriteXmpPacket(input.path, packet, out);
  } catch (const qelmedia::MediaError& e) {
    throw OutputError(e.what());
  }
}

}  // namespace qelchrono::tool
