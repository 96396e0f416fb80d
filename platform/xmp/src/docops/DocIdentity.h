#ifndef XMPTOOLKIT_DOCOPS_DOCIDENTITY_H
#define XMPTOOLKIT_DOCOPS_DOCIDENTITY_H

// What every history event needs: new IDs, the current time, and the
// process-wide application name.

#include <string>

namespace xmptk {

inline constexpr const char* kDocumentIDPrefix = "xmp.did:";
inline constexpr const char* kInstanceIDPrefix = "xmp.iid:";

// prefix followed by a new random GUID text.
std::string CreateDocID(const char* prefix);

// The current time in UTC as an XMP date "YYYY-MM-DDThh:mm:ssZ".
std::string NowAsXMPDate();

// The stEvt:softwareAgent of new events; "" until set. Guarded by a mutex.
void SetAppName(const char* name);
std::string GetAppName();

}  // namespace xmptk

#endif
