// Frame-rate strings: "f25", "f30000s1001".

#include <qelchrono/XMPDocOpsTemporal.h>

#include "time/ExternalTimeString.h"
#include "time/TextScan.h"

namespace qelchrono {

void XMPDocOpsTemporal::CreateExternalFrameRateString(std::string* out, std::int64_t numerator,
                                                      std::int64_t denominator) {
  if (out == nullptr) {
    return;
  }
  out->assign(1, 'f');
  ticks::AppendDecimal(out, numerator);
  if (denominator != 1) {
    out->push_back('s');
    ticks::AppendDecimal(out, denominator);
  }
}

void XMPDocOpsTemporal::ParseExternalFrameRateString(const char* text, std::int64_t* numerator,
                                                     std::int64_t* denominator) {
  const std::string_view rate = text != nullptr ? text : "";
  std::int64_t num = 1;
  std::int64_t den = 1;

  std::string_view beforeF;
  std::string_view afterF;
  if (text::CountPieces(rate, 'f') == 3 && rate.find('s') == std::string_view::npos) {
    // "a f b f c" without any "s" is read as "a f b s c": the numerator is b
    // and the denominator c, which is what splitting the rewritten text gives.
    const std::size_t first = rate.find('f');
    const std::size_t second = rate.find('f', first + 1);
    num = text::ReadDecimal(rate.substr(first + 1, second - first - 1));
    den = text::ReadDecimal(rate.substr(second + 1));
  } else if (text::SplitInTwo(rate, 'f', &beforeF, &afterF)) {
    text::ReadRatePiece(afterF, &num, &den);
  } else {
    // No "f", or several: the whole text is the numerator ("" reads as 0).
    num = text::ReadDecimal(rate);
    den = 1;
  }

  if (numerator != nullptr) {
    *numerator = num;
  }
  if (denominator != nullptr) {
    *denominator = den;
  }
}

}  // namespace qelchrono
