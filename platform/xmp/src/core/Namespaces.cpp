#include "core/Namespaces.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/ResultGuard.h"
#include "xmptoolkit/XMP_Const.h"

namespace xmptk {
namespace {

struct PairHash {
  size_t operator()(const std::pair<const Namespace*, std::string>& p) const {
    return std::hash<const void*>()(p.first) * 31u ^ std::hash<std::string>()(p.second);
  }
};

class Registry {
 public:
  Registry() {
    static const char* const kStandard[][2] = {
        {"http://www.w3.org/XML/1998/namespace", "xml"},
        {"http://www.w3.org/1999/02/22-rdf-syntax-ns#", "rdf"},
        {"adobe:ns:meta/", "x"},
        {"http://purl.org/dc/elements/1.1/", "dc"},
        {"http://ns.adobe.com/xap/1.0/", "xmp"},
        {"http://ns.adobe.com/xap/1.0/rights/", "xmpRights"},
        {"http://ns.adobe.com/xap/1.0/mm/", "xmpMM"},
        {"http://ns.adobe.com/xap/1.0/bj/", "xmpBJ"},
        {"http://ns.adobe.com/xap/1.0/t/", "xmpT"},
        {"http://ns.adobe.com/xap/1.0/t/pg/", "xmpTPg"},
        {"http://ns.adobe.com/xap/1.0/g/", "xmpG"},
        {"http://ns.adobe.com/xap/1.0/g/img/", "xmpGImg"},
        {"http://ns.adobe.com/xmp/1.0/DynamicMedia/", "xmpDM"},
        {"http://ns.adobe.com/xap/1.0/sType/ResourceRef#", "stRef"},
        {"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#", "stEvt"},
        {"http://ns.adobe.com/xap/1.0/sType/Version#", "stVer"},
        {"http://ns.adobe.com/xap/1.0/sType/Job#", "stJob"},
        {"http://ns.adobe.com/xap/1.0/sType/Dimensions#", "stDim"},
        {"http://ns.adobe.com/xap/1.0/sType/Font#", "stFnt"},
        {"http://ns.adobe.com/xap/1.0/sType/ManifestItem#", "stMfs"},
        {"http://ns.adobe.com/xmp/Identifier/qual/1.0/", "xmpidq"},
        {"http://ns.adobe.com/xmp/note/", "xmpNote"},
        {"http://ns.adobe.com/pdf/1.3/", "pdf"},
        {"http://ns.adobe.com/pdfx/1.3/", "pdfx"},
        {"http://www.npes.org/pdfx/ns/id/", "pdfxid"},
        {"http://www.aiim.org/pdfa/ns/id/", "pdfaid"},
        {"http://www.aiim.org/pdfa/ns/schema#", "pdfaSchema"},
        {"http://www.aiim.org/pdfa/ns/property#", "pdfaProperty"},
        {"http://www.aiim.org/pdfa/ns/type#", "pdfaType"},
        {"http://www.aiim.org/pdfa/ns/field#", "pdfaField"},
        {"http://www.aiim.org/pdfa/ns/extension/", "pdfaExtension"},
        {"http://ns.adobe.com/photoshop/1.0/", "photoshop"},
        {"http://ns.adobe.com/tiff/1.0/", "tiff"},
        {"http://ns.adobe.com/exif/1.0/", "exif"},
        {"http://cipa.jp/exif/1.0/", "exifEX"},
        {"http://ns.adobe.com/exif/1.0/aux/", "aux"},
        {"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/", "Iptc4xmpCore"},
        {"http://iptc.org/std/Iptc4xmpExt/2008-02-29/", "Iptc4xmpExt"},
        {"http://ns.adobe.com/camera-raw-settings/1.0/", "crs"},
        {"http://ns.useplus.org/ldf/xmp/1.0/", "plus"},
        {"http://ns.adobe.com/creatorAtom/1.0/", "creatorAtom"},
        {"http://ns.adobe.com/StockPhoto/1.0/", "bmsp"},
        {"http://ns.adobe.com/xmp/1.0/Script/", "xmpScript"},
        {"http://ns.adobe.com/bwf/bext/1.0/", "bext"},
        {"http://ns.adobe.com/riff/info/", "riffinfo"},
        {"http://ns.adobe.com/asf/1.0/", "asf"},
        {"http://ns.adobe.com/xmp/wav/1.0/", "wav"},
        {"http://ns.adobe.com/xmp/transient/1.0/", "xmpx"},
        {"http://ns.adobe.com/xmp/1.0/DynamicMedia/", "xmpDM"},
        {"http://ns.adobe.com/iX/1.0/", "iX"},
        {"http://ns.adobe.com/DICOM/", "DICOM"},
        {"http://ns.adobe.com/png/1.0/", "png"},
        {"http://ns.adobe.com/jpeg/1.0/", "jpeg"},
        {"http://ns.adobe.com/jp2k/1.0/", "jp2k"},
    };
    for (const auto& entry : kStandard) {
      bool ignored = false;
      RegisterLocked(entry[0], entry[1], &ignored);
    }
    m_known.rdf = m_byURI.at(kXMP_NS_RDF);
    m_known.xml = m_byURI.at(kXMP_NS_XML);
    m_known.x = m_byURI.at(kXMP_NS_x);
    m_known.xmlLang = InternLocked(m_known.xml, "lang");
    m_known.rdfType = InternLocked(m_known.rdf, "type");
    m_known.rdfValue = InternLocked(m_known.rdf, "value");
  }

  const Namespace* ByURI(std::string_view uri) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byURI.find(std::string(uri));
    return it == m_byURI.end() ? nullptr : it->second;
  }
  const Namespace* ByPrefix(std::string_view prefix) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byPrefix.find(std::string(prefix));
    return it == m_byPrefix.end() ? nullptr : it->second;
  }
  const Namespace* Register(std::string_view uri, std::string_view prefix, bool* tookSuggested) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return RegisterLocked(uri, prefix, tookSuggested);
  }
  const QName* Intern(const Namespace* ns, std::string_view local) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return InternLocked(ns, local);
  }
  const QName* Qualified(std::string_view qualified) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byQualified.find(std::string(qualified));
    if (it != m_byQualified.end()) return it->second;
    const size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) return nullptr;
    auto ns = m_byPrefix.find(std::string(qualified.substr(0, colon)));
    if (ns == m_byPrefix.end()) return nullptr;
    return InternLocked(ns->second, qualified.substr(colon + 1));
  }
  const WellKnown& Known() const { return m_known; }

 private:
  const Namespace* RegisterLocked(std::string_view uri, std::string_view prefix, bool* tookSuggested) {
    auto found = m_byURI.find(std::string(uri));
    if (found != m_byURI.end()) {
      *tookSuggested = found->second->prefix == prefix;
      return found->second;
    }
    std::string chosen(prefix);
    *tookSuggested = true;
    if (m_byPrefix.count(chosen) != 0) {
      *tookSuggested = false;
      for (unsigned n = 1;; ++n) {
        chosen = std::string(prefix) + "_" + std::to_string(n) + "_";
        if (m_byPrefix.count(chosen) == 0) break;
      }
    }
    m_namespaces.push_back(Namespace{std::string(uri), chosen});
    const Namespace* ns = &m_namespaces.back();
    m_byURI.emplace(ns->uri, ns);
    m_byPrefix.emplace(ns->prefix, ns);
    return ns;
  }
  const QName* InternLocked(const Namespace* ns, std::string_view local) {
    auto key = std::make_pair(ns, std::string(local));
    auto it = m_names.find(key);
    if (it != m_names.end()) return it->second;
    m_qnames.push_back(QName{ns, std::string(local), ns->prefix + ":" + std::string(local)});
    const QName* q = &m_qnames.back();
    m_names.emplace(std::move(key), q);
    m_byQualified.emplace(q->qualified, q);
    return q;
  }

  std::mutex m_mutex;
  std::deque<Namespace> m_namespaces;  // deque: addresses stay stable
  std::deque<QName> m_qnames;
  std::unordered_map<std::string, const Namespace*> m_byURI;
  std::unordered_map<std::string, const Namespace*> m_byPrefix;
  std::unordered_map<std::pair<const Namespace*, std::string>, const QName*, PairHash> m_names;
  std::unordered_map<std::string, const QName*> m_byQualified;
  WellKnown m_known{};
};

// Built on first use, so every call works before Initialize; never destroyed,
// so names stay valid in static destructors of client code too.
Registry& TheRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

}  // namespace

bool IsXMLName(std::string_view s) {
  if (s.empty() || !IsNameStart(static_cast<unsigned char>(s[0]))) return false;
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!IsNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

const Namespace* FindNamespaceByURI(std::string_view uri) { return TheRegistry().ByURI(uri); }
const Namespace* FindNamespaceByPrefix(std::string_view prefix) { return TheRegistry().ByPrefix(prefix); }

const Namespace* RegisterNamespace(std::string_view uri, std::string_view suggestedPrefix, bool* tookSuggested) {
  if (uri.empty()) throw XMP_Error(kXMPErr_BadSchema, "Empty namespace URI");
  if (!suggestedPrefix.empty() && suggestedPrefix.back() == ':') suggestedPrefix.remove_suffix(1);
  if (!IsXMLName(suggestedPrefix) || suggestedPrefix.find(':') != std::string_view::npos) {
    throw XMP_Error(kXMPErr_BadParam, "Namespace prefix is not an XML name");
  }
  return TheRegistry().Register(uri, suggestedPrefix, tookSuggested);
}

const QName* InternName(const Namespace* ns, std::string_view local) { return TheRegistry().Intern(ns, local); }
const QName* FindQualifiedName(std::string_view qualified) { return TheRegistry().Qualified(qualified); }
const WellKnown& Known() { return TheRegistry().Known(); }

}  // namespace xmptk
