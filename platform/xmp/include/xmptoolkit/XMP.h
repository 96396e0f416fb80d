#ifndef XMPTOOLKIT_XMP_H
#define XMPTOOLKIT_XMP_H

// Umbrella header of the XMP toolkit: the client templates and their
// std::string instantiations.

#include <string>

#include "xmptoolkit/TXMPDocOps.h"
#include "xmptoolkit/TXMPIterator.h"
#include "xmptoolkit/TXMPMeta.h"
#include "xmptoolkit/TXMPUtils.h"
#include "xmptoolkit/XMP_Const.h"

typedef TXMPMeta<std::string> SXMPMeta;
typedef TXMPUtils<std::string> SXMPUtils;
typedef TXMPIterator<std::string> SXMPIterator;
typedef TXMPDocOps<std::string> SXMPDocOps;

#endif
