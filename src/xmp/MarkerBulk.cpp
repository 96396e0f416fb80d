#include "xmp/MarkerBulk.h"

#include <new>
#include <stdexcept>

namespace qelchrono {
namespace {

// The callbacks the toolkit calls back into; they must not throw across it.
void* ResizeRecords(void* clientVector, XMP_Uns32 count) {
  auto* records = static_cast<std::vector<DMO_MarkerInfo>*>(clientVector);
  try {
    records->clear();
    records->resize(count);
  } catch (const std::bad_alloc&) {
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

}  // namespace

bool ReadMarkerInfos(const SXMPMeta& xmp, const char* schemaNS, const char* markersPath,
                     std::vector<DMO_MarkerInfo>* out) {
  if (out == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output DMO_MarkerInfo pointer", false);
  out->clear();
  if (!xmp.DoesPropertyExist(schemaNS, markersPath)) return false;
  const bool found = SXMPUtils::ReadMarkers(xmp, schemaNS, markersPath, out, sizeof(DMO_MarkerInfo),
                                            &ResizeRecords, &ResizeCues);
  // Hand every extension to its owner. Should that fail, the extensions not
  // yet owned are released before the failure goes on.
  size_t i = 0;
  try {
    for (; i < out->size(); ++i) {
      DMO_MarkerInfo& info = (*out)[i];
      if (info.extensionPtr != nullptr && info.extensionRelease != nullptr) {
        info.extension = std::shared_ptr<void>(info.extensionPtr, info.extensionRelease);
      }
    }
  } catch (...) {
    for (++i; i < out->size(); ++i) {
      DMO_MarkerInfo& info = (*out)[i];
      if (info.extensionPtr != nullptr && info.extensionRelease != nullptr) info.extensionRelease(info.extensionPtr);
    }
    out->clear();
    throw;
  }
  return found;
}

void WriteMarkerInfos(SXMPMeta* xmp, const char* schemaNS, const char* markersPath, std::vector<DMO_MarkerInfo>& in) {
  if (xmp == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer", false);
  if (in.empty()) return;
  for (DMO_MarkerInfo& info : in) info.extensionPtr = info.extension.get();
  SXMPUtils::WriteMarkers(xmp, schemaNS, markersPath, static_cast<XMP_Uns32>(in.size()), in.data(),
                          sizeof(DMO_MarkerInfo), &GetCues);
}

}  // namespace qelchrono
