#ifndef QELCHRONO_XMPCOMPOSITION_H
#define QELCHRONO_XMPCOMPOSITION_H

// A read-only view of a composed document for programs that label, draw or
// export it: the document and every document filed in its pantry, each with
// its instance ID, title and tracks, and every ingredient record with its
// placement. It reads the XMP once, in the constructor, and keeps no
// reference to it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qelchrono/Export.h>
#include <qelchrono/FrameRate.h>
#include <qelchrono/Placement.h>
#include <qelchrono/TickRange.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

class QELCHRONO_API XMPComposition {
 public:
  // One xmpDM track of a document.
  struct Track {
    std::string name;
    std::string type;
    // The track's xmpDM:frameRate read as a rate; 1/1 when the track
    // states none (hasFrameRate false).
    std::int64_t rateNumerator = 1;
    std::int64_t rateDenominator = 1;
    bool hasFrameRate = false;
    std::int64_t markerCount = 0;
  };

  // One document of the composition: the top document or a pantry item.
  struct Document {
    std::string instanceID;
    // dc:title in x-default; "" when absent.
    std::string title;
    // The pantry item's path in the top document; "" for the top document.
    std::string pantryItemPath;
    std::vector<Track> tracks;
  };

  // One ingredient record of a document's ingredient list.
  struct Ingredient {
    // stRef:instanceID of the ingredient, and the instance ID of the
    // document whose list holds the record.
    std::string instanceID;
    std::string parentInstanceID;
    // The stored texts.
    std::string fromPart;
    std::string toPart;
    std::string partMapping;
    std::string filePath;
    // The parts as ranges ({0, kTickUnspecified} when absent), as stored.
    TickRange fromRange;
    TickRange toRange;
    // How the ingredient's time maps onto its parent's (Placement::FromParts
    // with "linear-reversed" as the direction): Ratio(), Speed(),
    // IsReversed().
    Placement placement;
    // stRef:maskMarkers is "All": its markers, and those of everything
    // nested in it, are hidden from collection.
    bool masked = false;
  };

  explicit XMPComposition(const SXMPMeta& xmp);

  // The top document first, then the pantry items in pantry order (every
  // item, also one whose ID was filed before; an item without an ID has an
  // empty instanceID).
  const std::vector<Document>& Documents() const { return m_documents; }
  // The records of the top document's list, then those of each pantry
  // item's list, each list in record order.
  const std::vector<Ingredient>& Ingredients() const { return m_ingredients; }

  const Document& Top() const { return m_documents.front(); }
  // The first document (in Documents() order) with that instance ID, or null.
  const Document* FindDocument(const std::string& instanceID) const;
  // The first record (in Ingredients() order) of that instance ID, or null.
  const Ingredient* FindIngredient(const std::string& instanceID) const;

  // One way a document lands on the top time line: through `record` and,
  // above it, one of its parent's ways (a document placed twice, or inside
  // a parent placed twice, lands more than once). `onTop` maps the
  // document's own time onto the top line; `visible` is the stretch of the
  // top line it shows: its placed stretch cut to its parent's visible one
  // (forward; the whole line for the top document's own ingredients that
  // are open-ended).
  struct TopPlacement {
    const Ingredient* record = nullptr;
    Placement onTop;
    TickSpan visible;
  };
  // Every way the document of that instance ID lands on the top line, in
  // record order (at most 4096; a record that closes a cycle adds none).
  std::vector<TopPlacement> TopPlacementsOf(const std::string& instanceID) const;
  // The way that explains a ComponentMetadata report of the collector: its
  // clipped start and duration on the top line and its direction
  // ("linear-reversed"). Among the ways of that ID, one running the same
  // direction whose visible stretch holds the report's start, the closest
  // start first; null when the ID has no record.
  std::optional<TopPlacement> FindPlacement(const std::string& instanceID, std::int64_t clippedStart,
                                            std::int64_t clippedDuration, bool reversed) const;
  // The rate the top document's first track states, if it states one (1/1
  // included).
  std::optional<FrameRate> FirstTrackRate() const;
  // What a document is called: its title, else the file name (without its
  // folders) its first ingredient record names; "" when it has neither.
  std::string TitleOf(const std::string& instanceID) const;

 private:
  std::vector<Document> m_documents;
  std::vector<Ingredient> m_ingredients;
  // TopPlacementsOf's answers for every document, made on first use
  // (thread-safe; copies share them).
  struct TopPlacementCache;
  std::shared_ptr<TopPlacementCache> m_topPlacements;
  const std::vector<TopPlacement>& WaysOf(const std::string& instanceID) const;
};

}  // namespace qelchrono

#endif
