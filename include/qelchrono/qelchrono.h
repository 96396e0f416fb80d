#ifndef QELCHRONO_QELCHRONO_H
#define QELCHRONO_QELCHRONO_H

// Umbrella header: every public class of qelchrono and the toolkit, qelcore
// and qelmediatypes types that appear in its signatures.

// Platform layers.
#include <qelcore/Guid.h>
#include <qelcore/MemoryTracker.h>
#include <qelcore/RefCounted.h>
#include <qelcore/Serialization.h>
#include <qelcore/SmallBlockAllocator.h>
#include <qelcore/UTF.h>
#include <qelmediatypes/TickTime.h>
#include <xmptoolkit/XMP.h>
#include <xmptoolkit/XMP_Const.h>

// The library.
#include <qelchrono/ArchiveIndex.h>
#include <qelchrono/ArchiveIndexError.h>
#include <qelchrono/ChapterList.h>
#include <qelchrono/CollectedRecordJSON.h>
#include <qelchrono/CollectedRecords.h>
#include <qelchrono/CollectRequest.h>
#include <qelchrono/CompositionLimits.h>
#include <qelchrono/CustomMarkerParam.h>
#include <qelchrono/DMO_MarkerInfo.h>
#include <qelchrono/DocumentError.h>
#include <qelchrono/DocumentJson.h>
#include <qelchrono/EDLExport.h>
#include <qelchrono/Export.h>
#include <qelchrono/FCP7XMLExport.h>
#include <qelchrono/FCPXMLExport.h>
#include <qelchrono/FrameRate.h>
#include <qelchrono/InterchangeImport.h>
#include <qelchrono/InterchangeMarker.h>
#include <qelchrono/Marker.h>
#include <qelchrono/MarkerFields.h>
#include <qelchrono/MarkerIO.h>
#include <qelchrono/IngredientOrder.h>
#include <qelchrono/MarkerList.h>
#include <qelchrono/MarkerFileKind.h>
#include <qelchrono/MarkerTypeFilter.h>
#include <qelchrono/MediaDocument.h>
#include <qelchrono/NativeChapters.h>
#include <qelchrono/OTIOExport.h>
#include <qelchrono/Placement.h>
#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/TickRange.h>
#include <qelchrono/TimeText.h>
#include <qelchrono/Version.h>
#include <qelchrono/XMP_internalIngredient.h>
#include <qelchrono/XMP_internalPantryEntry.h>
#include <qelchrono/XMPComposition.h>
#include <qelchrono/XMPCuePointParam.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPKeywordData.h>
#include <qelchrono/XMPKeywordExtension.h>
#include <qelchrono/XMPQELTagDescription.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>
#include <qelchrono/XMPTrack.h>
#include <qelchrono/XmlText.h>

#endif
