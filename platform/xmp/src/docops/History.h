#ifndef XMPTOOLKIT_DOCOPS_HISTORY_H
#define XMPTOOLKIT_DOCOPS_HISTORY_H

// Reading and appending xmpMM:History events (stEvt structs) through the
// public metadata interface.

#include <string>
#include <vector>

#include "xmptoolkit/TXMPMeta.h"

namespace xmptk {

using DocMeta = TXMPMeta<std::string>;

struct HistoryEvent {
  std::string action;
  std::string instanceID;
  std::string when;
  std::string softwareAgent;
  std::string changed;
  bool hasChanged = false;  // stEvt:changed present
};

// The events in history order. An absent history, or one that is not an
// array, gives none; items that are not structs give empty events.
std::vector<HistoryEvent> ReadHistory(const DocMeta& meta);

// Raises kXMPErr_BadXMP when xmpMM:History exists but is not an array, so
// that an event can be appended.
void CheckHistoryIsArray(const DocMeta& meta);

// Appends an event (fields left empty are not written; changed only when
// hasChanged). The history is created as an rdf:Seq when absent.
void AppendHistoryEvent(DocMeta* meta, const HistoryEvent& event);

// The value of a simple property, "" when absent.
std::string GetText(const DocMeta& meta, const char* ns, const char* path);

}  // namespace xmptk

#endif
