#ifndef QELCHRONO_XMPTEMPORALMETADATACOLLECTOR_H
#define QELCHRONO_XMPTEMPORALMETADATACOLLECTOR_H

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <qelchrono/CompositionLimits.h>
#include <qelchrono/Export.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

// Collects the markers of a composed document that fall into a time window
// of its own time line: those of its own tracks and those of every
// ingredient nested in it at any depth (found in the document's pantry by
// instance ID), each mapped onto the top time line through the ingredients'
// parts and clipped to the window.
//
// All work happens in the constructor, which reads the metadata object
// directly through the toolkit and keeps no reference to it. The result maps
// each record's clipped start (ticks, 254016000000 per second) to the record:
// "Base Document" and "ComponentMetadata" report-backs
// (kInfoForm_ComponentMetadataReportback) and the markers found
// (kInfoForm_MarkerReportback). Records with equal keys keep the order of the
// walk: a document's report, its markers (tracks and markers in array order),
// then its ingredients' records in ingredient order, depth first.
//
// Each ingredient is placed as Placement::FromParts reads its parts (a from
// part of zero length stands for the to part's length of source time, one
// to one).
//
// INT64_MAX is the unspecified time throughout; every sum and scaling
// saturates at INT64_MIN / INT64_MAX, and a time clamped to INT64_MAX reads
// as unspecified. An ingredient chain that leads back to a document already
// on the current path (the top document included) is not followed again, so
// cyclic pantries end; chains of any depth are walked without recursion.
//
// Toolkit errors (XMP_Error) leave the constructor unchanged.
class QELCHRONO_API XMPTemporalMetadataCollector {
 public:
  // Option bits.
  // One "Base Document" record for the top document.
  static constexpr unsigned char kCollectBaseDocumentReport = 0x01;
  // One "ComponentMetadata" record per nested document visited.
  static constexpr unsigned char kCollectComponentReports = 0x02;
  // The markers of the top document's own tracks.
  static constexpr unsigned char kCollectBaseDocumentMarkers = 0x04;
  // The markers of the tracks of nested documents.
  static constexpr unsigned char kCollectNestedMarkers = 0x08;
  // Ignore the ingredients' "maskMarkers" field (collect masked markers too).
  static constexpr unsigned char kCollectIgnoreMaskMarkers = 0x10;
  // Records running backwards in time get a start at their earlier end and a
  // positive duration ("linear-reversed").
  static constexpr unsigned char kCollectNormalizeReversed = 0x20;
  // Walk each nested document at most once per instance ID, parts and window.
  static constexpr unsigned char kCollectDAGOpt = 0x40;
  // kCollectBaseDocumentReport to kCollectNestedMarkers.
  static constexpr unsigned char kCollectDefaultOptions = 0x0F;

  // The walk enters at most kNestedDocumentVisitBase nested documents plus
  // kNestedDocumentVisitsPerPantryItem for each item of the top pantry. A
  // tree of ingredients, or a chain of any length, stays far below that; a
  // pantry whose documents list the same ingredients over and over (a
  // diamond) has exponentially many paths and raises XMP_Error
  // kXMPErr_BadXMP (203) "Composition too large: too many nested document
  // visits" instead of running for days. With kCollectDAGOpt each distinct
  // visit key is entered only once.
  // The same pair as the nested walk's (CompositionLimits.h).
  static constexpr std::uint64_t kNestedDocumentVisitBase = kNestedVisitBase;
  static constexpr std::uint64_t kNestedDocumentVisitsPerPantryItem = kNestedVisitsPerPantryItem;

  typedef std::multimap<std::int64_t, XMPTemporalMetadataInfo> InfoCollection;

  // Collects from xmp in the window of `duration` ticks from `startTime`
  // with kCollectDefaultOptions. A negative duration counts backwards from
  // startTime; INT64_MAX runs the window to the end of time.
  XMPTemporalMetadataCollector(const SXMPMeta& xmp, std::int64_t startTime, std::int64_t duration);
  // The same with the given option bits.
  XMPTemporalMetadataCollector(unsigned char options, const SXMPMeta& xmp, std::int64_t startTime,
                               std::int64_t duration);
  ~XMPTemporalMetadataCollector();

  const InfoCollection& GetXMPTemporalMetadataInfoCollection() const noexcept { return m_infoCollection; }

  // Moves the records out, for a caller that keeps or hands on the whole
  // collection without copying it (a large composition holds many
  // thousands); the collector is empty afterwards.
  InfoCollection TakeXMPTemporalMetadataInfoCollection() noexcept {
    InfoCollection records;
    records.swap(m_infoCollection);
    return records;
  }

  // Prints every record in key order to standard output.
  void debug_Dump() const;

 private:
  // The walk over the document and its ingredients (src/collector/).
  class Walk;

  // t moved from a nested document's time (srcStart there) onto the top time
  // line (dstStart), scaled unless scale is exactly 1; INT64_MAX stays.
  static std::int64_t MapTime(std::int64_t t, std::int64_t srcStart, std::int64_t dstStart, double scale);

  // Empties the members and walks xmp from the top document.
  void CollectFromDocument(const SXMPMeta& xmp, unsigned char options, std::int64_t startTime,
                           std::int64_t duration);

  InfoCollection m_infoCollection;
  // Visit keys already walked (only with kCollectDAGOpt).
  std::set<std::string> m_visitedKeys;
};

}  // namespace qelchrono

#endif
