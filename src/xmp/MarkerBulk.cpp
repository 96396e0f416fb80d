/*
 * Moves whole arrays of marker records between a metadata object and a caller's vector through the
 * toolkit's bulk calls, which reach the vector only through the callbacks defined here. On a read
 * the toolkit asks for record and cue memory, and the raw extension pointers it leaves are then
 * put under shared ownership. On a write that runs backwards: each raw pointer is refreshed from
 * its shared owner just before the toolkit sees the records. The streamed write reuses one vector
 * for all parts and carries an exception from the caller's fill function around the toolkit.
 */
#include "xmp/MarkerBulk.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

namespace qelchrono {
namespace {

// The callbacks the toolkit calls back into; they must not throw across it.
void* ResizeRecords(void* clientVector, XMP_Uns32 count) {
  auto* records = static_cast<std::vector<DMO_MarkerInfo>*>(clientVector);
  try {
    // Clearing first makes resize build every record anew; otherwise records left from earlier use
    // would keep their old fields and cues.
    records->clear();
    records->resize(count);
  } catch (const std::bad_alloc&) {
    // A null return reports the failed allocation. std::length_error does not derive from
    // std::bad_alloc, so it needs a handler of its own.
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  return records->data();
}

void* ResizeCues(void* record, XMP_Uns32 count) {
  auto* info = static_cast<DMO_MarkerInfo*>(record);
  try {
    info->cuePoints.assign(count, XMP_MarkerCueEntry{});
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  return info->cuePoints.data();
}

void GetCues(const void* record, const void** firstEntry, XMP_Uns32* count) {
  const auto* info = static_cast<const DMO_MarkerInfo*>(record);
  *count = static_cast<XMP_Uns32>(info->cuePoints.size());
  *firstEntry = info->cuePoints.empty() ? nullptr : info->cuePoints.data();
}

// Hands every extension of records just read to its owner. Should that
// fail, the extensions not yet owned are released before the failure goes
// on.
void TakeExtensions(std::vector<DMO_MarkerInfo>* out) {
  // Declared outside the try block so that the handler knows which record failed.
  size_t i = 0;
  try {
    for (; i < out->size(); ++i) {
      DMO_MarkerInfo& info = (*out)[i];
      if (info.extensionPtr != nullptr && info.extensionRelease != nullptr) {
        // If allocating the control block throws, shared_ptr itself calls the release function on
        // the pointer.
        info.extension = std::shared_ptr<void>(info.extensionPtr, info.extensionRelease);
      }
    }
  } catch (...) {
    // Starts after the failing record, whose extension is already released; releasing it again
    // would free it twice. Earlier records have owners, so clear() releases theirs.
    for (++i; i < out->size(); ++i) {
      DMO_MarkerInfo& info = (*out)[i];
      if (info.extensionPtr != nullptr && info.extensionRelease != nullptr) info.extensionRelease(info.extensionPtr);
    }
    out->clear();
    throw;
  }
}

// What a streamed write's fill callback works with. The callback must not
// throw across the toolkit: an exception is kept here and thrown again once
// the toolkit has returned.
struct FillStream {
  const MarkerInfoFill* fill;
  std::vector<DMO_MarkerInfo> records;
  std::exception_ptr failure;
};

const void* FillRecords(void* client, XMP_Uns32 first, XMP_Uns32* filled) {
  auto* stream = static_cast<FillStream*>(client);
  try {
    (*stream->fill)(first, &stream->records);
    // The toolkit reads the raw pointer, so it must follow the shared owner; a record with no
    // extension gets null.
    for (DMO_MarkerInfo& info : stream->records) info.extensionPtr = info.extension.get();
    *filled = static_cast<XMP_Uns32>(stream->records.size());
    return stream->records.empty() ? nullptr : stream->records.data();
  } catch (...) {
    stream->failure = std::current_exception();
    return nullptr;
  }
}

}  // namespace

bool ReadMarkerInfos(const SXMPMeta& xmp, const char* schemaNS, const char* markersPath,
                     std::vector<DMO_MarkerInfo>* out) {
  if (out == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output DMO_MarkerInfo pointer", false);
  out->clear();
  if (!xmp.DoesPropertyExist(schemaNS, markersPath)) return false;
  const bool found = SXMPUtils::ReadMarkers(xmp, schemaNS, markersPath, out, sizeof(DMO_MarkerInfo),
                                            &ResizeRecords, &ResizeCues);
  TakeExtensions(out);
  return found;
}

bool ReadMarkerInfoRange(const SXMPMeta& xmp, const char* schemaNS, const char* markersPath, std::size_t first,
                         std::size_t maxCount, std::vector<DMO_MarkerInfo>* out) {
  if (out == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output DMO_MarkerInfo pointer", false);
  out->clear();
  if (!xmp.DoesPropertyExist(schemaNS, markersPath)) return false;
  // Past the toolkit's record numbers there are no items.
  if (first > 0xFFFFFFFFu) return true;
  // A larger maxCount is cut to the toolkit's 32-bit limit instead of wrapping: 0x100000000 would
  // otherwise become 0.
  const XMP_Uns32 count = static_cast<XMP_Uns32>(std::min<std::size_t>(maxCount, 0xFFFFFFFFu));
  const bool found = SXMPUtils::ReadMarkerRange(xmp, schemaNS, markersPath, static_cast<XMP_Uns32>(first), count,
                                                out, sizeof(DMO_MarkerInfo), &ResizeRecords, &ResizeCues);
  TakeExtensions(out);
  return found;
}

void WriteMarkerInfos(SXMPMeta* xmp, const char* schemaNS, const char* markersPath, std::vector<DMO_MarkerInfo>& in) {
  if (xmp == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer", false);
  // Returns before the toolkit is called, so an array already at the path stays as it is.
  if (in.empty()) return;
  for (DMO_MarkerInfo& info : in) info.extensionPtr = info.extension.get();
  SXMPUtils::WriteMarkers(xmp, schemaNS, markersPath, static_cast<XMP_Uns32>(in.size()), in.data(),
                          sizeof(DMO_MarkerInfo), &GetCues);
}

void WriteMarkerInfoStream(SXMPMeta* xmp, const char* schemaNS, const char* markersPath, std::size_t count,
                           const MarkerInfoFill& fill) {
  if (xmp == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer", false);
  if (count == 0) return;
  if (count > 0xFFFFFFFFu) throw XMP_Error(kXMPErr_BadParam, "Too many markers for one write", false);
  FillStream stream{&fill, {}, nullptr};
  try {
    SXMPUtils::WriteMarkerStream(xmp, schemaNS, markersPath, static_cast<XMP_Uns32>(count), &FillRecords, &stream,
                                 sizeof(DMO_MarkerInfo), &GetCues);
  } catch (...) {
    // An exception from fill takes precedence over the error the toolkit raised because
    // FillRecords returned null.
    if (stream.failure) std::rethrow_exception(stream.failure);
    throw;
  }
}

}  // namespace qelchrono
