#include "output/TextSink.h"

namespace qelchrono::tool {

void TextSink::Pass() {
  m_drain(m_text);
  m_text.clear();  // keeps the capacity: the next block reuses the pages
}

}  // namespace qelchrono::tool
