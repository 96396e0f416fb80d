#include "core/Namespaces.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "core/ResultGuard.h"
#include "xmptoolkit/XMP_Const.h"

namespace xmptk {
namespace {

// An entry of the registry: the namespace, its interned names and what keeps
// it alive.
// An interned name and what keeps it alive (names of implicit namespaces
// are permanent in this sense: they go with their namespace).
struct NameEntry : QName {
  size_t pins = 0;        // trees holding an implicit name
  bool permanent = true;  // never removed while its namespace lives
};

struct NamespaceEntry : Namespace {
  // Owns the names, each in a block of its own so that addresses stay
  // stable and one can leave alone; keys view NameEntry::local.
  std::unordered_map<std::string_view, std::unique_ptr<NameEntry>> byLocal;
  size_t pins = 0;         // trees holding an implicit entry
  bool permanent = false;  // never removed
  std::string base;        // the base prefix a derived prefix was counted from, else ""
};

// Prefix counters: the next suffix to try and how many entries hold a prefix
// derived from the base (the counter goes with the last of them).
struct PrefixBase {
  unsigned long long next = 1;
  size_t live = 0;
};

// A thread's own index of names in permanent namespaces; keys view the
// names' own texts, which never move. Bounded: it starts over when full.
class PermanentNameCache {
 public:
  const QName* Find(const Namespace* ns, std::string_view local) const {
    auto it = m_names.find(Key{ns, local});
    return it == m_names.end() ? nullptr : it->second;
  }
  void Add(const QName* name) {
    if (m_names.size() >= kCapacity) m_names.clear();
    m_names.emplace(Key{name->ns, name->local}, name);
  }

 private:
  static constexpr size_t kCapacity = 4096;
  struct Key {
    const Namespace* ns;
    std::string_view local;
    bool operator==(const Key& other) const { return ns == other.ns && local == other.local; }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return std::hash<std::string_view>()(key.local) ^ (std::hash<const void*>()(key.ns) * 0x9E3779B97F4A7C15ull);
    }
  };
  std::unordered_map<Key, const QName*, KeyHash> m_names;
};

// Permanent names of permanent namespaces live as long as the process, so
// each thread remembers those it has used and finds them again without
// touching the lock: the names of a document's every path step, and those
// every packet of a workload shares.
PermanentNameCache& ThreadNameCache() {
  thread_local PermanentNameCache cache;
  return cache;
}

}  // namespace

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
      Register(entry[0], entry[1], true, nullptr, &ignored);
    }
    m_known.rdf = m_byURI.at(kXMP_NS_RDF);
    m_known.xml = m_byURI.at(kXMP_NS_XML);
    m_known.x = m_byURI.at(kXMP_NS_x);
    m_known.xmlLang = InternLocked(m_known.xml, "lang", true);
    m_known.rdfType = InternLocked(m_known.rdf, "type", true);
    m_known.rdfValue = InternLocked(m_known.rdf, "value", true);
  }

  // Lookups of names and namespaces that exist (nearly every call once a
  // document's names are known) share the lock, so threads working on
  // separate documents do not queue behind each other; only a first
  // registration or a namespace's first permanent use takes it alone.
  const Namespace* ByURI(std::string_view uri) { return FindPermanent(m_byURI, uri); }
  const Namespace* ByPrefix(std::string_view prefix) { return FindPermanent(m_byPrefix, prefix); }
  const Namespace* RegisterPermanent(std::string_view uri, std::string_view prefix, bool* tookSuggested) {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    return Register(uri, prefix, true, nullptr, tookSuggested);
  }
  const Namespace* RegisterParsed(std::string_view uri, std::string_view prefix, NamespacePins* pins) {
    {
      // A namespace every packet uses is permanent: no pin, nothing to add.
      std::shared_lock<std::shared_mutex> lock(m_mutex);
      auto it = m_byURI.find(uri);
      if (it != m_byURI.end() && it->second->permanent) return it->second;
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    bool ignored = false;
    return Register(uri, prefix, false, pins, &ignored);
  }
  const QName* Intern(const Namespace* ns, std::string_view local) {
    PermanentNameCache& cache = ThreadNameCache();
    if (const QName* cached = cache.Find(ns, local)) return cached;
    const NameEntry* name = nullptr;
    bool permanent = false;
    {
      std::shared_lock<std::shared_mutex> lock(m_mutex);
      name = FindName(ns, local);
      permanent = Entry(ns)->permanent;
    }
    if (name == nullptr || !name->permanent) {
      std::unique_lock<std::shared_mutex> lock(m_mutex);
      name = InternLocked(ns, local, true);
      permanent = Entry(ns)->permanent;
    }
    if (permanent) cache.Add(name);
    return name;
  }
  const QName* InternParsed(const Namespace* ns, std::string_view local, NamespacePins* pins) {
    PermanentNameCache& cache = ThreadNameCache();
    if (const QName* cached = cache.Find(ns, local)) return cached;
    {
      std::shared_lock<std::shared_mutex> lock(m_mutex);
      const NameEntry* name = FindName(ns, local);
      if (name != nullptr && name->permanent) {
        if (Entry(ns)->permanent) cache.Add(name);
        return name;
      }
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // Names of an implicit namespace go with it: no pin of their own. The
    // first kPermanentNameBudget names of permanent namespaces stay for
    // good, as the names every packet of a workload shares are among them:
    // those are then found without the lock. Only past the budget, which
    // only packets full of names of their own reach, are names pinned.
    const bool permanent = !Entry(ns)->permanent || m_permanentNames < kPermanentNameBudget;
    NameEntry* name = InternLocked(ns, local, permanent);
    if (!name->permanent && pins != nullptr && pins->m_names.insert(name).second) ++name->pins;
    return name;
  }
  const QName* Qualified(std::string_view qualified) {
    const size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) return nullptr;
    const std::string_view prefix = qualified.substr(0, colon);
    const std::string_view local = qualified.substr(colon + 1);
    {
      std::shared_lock<std::shared_mutex> lock(m_mutex);
      auto ns = m_byPrefix.find(prefix);
      if (ns == m_byPrefix.end()) return nullptr;
      if (ns->second->permanent) {
        const NameEntry* known = FindName(ns->second, local);
        if (known != nullptr && known->permanent) return known;
      }
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    auto ns = m_byPrefix.find(prefix);
    if (ns == m_byPrefix.end()) return nullptr;
    return InternLocked(MakePermanent(ns->second), local, true);
  }
  void Adopt(NamespacePins* into, const NamespacePins& from) {
    if ((from.m_pinned.empty() && from.m_names.empty()) || into == &from) return;
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    for (const Namespace* ns : from.m_pinned) Pin(into, Entry(ns));
    for (const QName* q : from.m_names) {
      NameEntry* name = NameOf(q);
      if (!name->permanent && into->m_names.insert(name).second) ++name->pins;
    }
  }
  void Release(NamespacePins* pins) {
    if (pins->m_pinned.empty() && pins->m_names.empty()) return;
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // Names first: they belong to permanent namespaces, which stay.
    for (const QName* q : pins->m_names) {
      NameEntry* name = NameOf(q);
      if (--name->pins == 0 && !name->permanent) Entry(name->ns)->byLocal.erase(name->local);
    }
    pins->m_names.clear();
    for (const Namespace* ns : pins->m_pinned) {
      NamespaceEntry* entry = Entry(ns);
      if (--entry->pins == 0 && !entry->permanent) Remove(entry);
    }
    pins->m_pinned.clear();
  }
  RegistryCounts Counts() {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    RegistryCounts counts{m_byURI.size(), 0, 0};
    for (const auto& item : m_byURI) {
      if (!item.second->permanent) ++counts.implicit;
      counts.names += item.second->byLocal.size();
    }
    return counts;
  }
  const WellKnown& Known() const { return m_known; }

 private:
  // Every Namespace handed out is the head of an entry.
  static NamespaceEntry* Entry(const Namespace* ns) {
    return const_cast<NamespaceEntry*>(static_cast<const NamespaceEntry*>(ns));
  }
  static NameEntry* NameOf(const QName* name) { return const_cast<NameEntry*>(static_cast<const NameEntry*>(name)); }
  static const Namespace* MakePermanent(NamespaceEntry* entry) {
    entry->permanent = true;
    return entry;
  }
  static void Pin(NamespacePins* pins, NamespaceEntry* entry) {
    if (entry->permanent || pins == nullptr) return;
    if (pins->m_pinned.insert(entry).second) ++entry->pins;
  }

  const Namespace* Register(std::string_view uri, std::string_view prefix, bool permanent, NamespacePins* pins,
                            bool* tookSuggested) {
    auto found = m_byURI.find(uri);
    if (found != m_byURI.end()) {
      NamespaceEntry* entry = found->second;
      *tookSuggested = entry->prefix == prefix;
      if (permanent) entry->permanent = true;
      Pin(pins, entry);
      return entry;
    }
    auto entry = std::make_unique<NamespaceEntry>();
    entry->uri = std::string(uri);
    entry->permanent = permanent;
    *tookSuggested = m_byPrefix.count(prefix) == 0;
    if (*tookSuggested) {
      entry->prefix = std::string(prefix);
    } else {
      // Suffixes already handed out for this base are never tried again; a
      // taken candidate (registered under that very name) is passed once.
      PrefixBase& base = m_bases[std::string(prefix)];
      do {
        entry->prefix = std::string(prefix) + "_" + std::to_string(base.next++) + "_";
      } while (m_byPrefix.count(entry->prefix) != 0);
      ++base.live;
      entry->base = std::string(prefix);
    }
    NamespaceEntry* added = entry.release();
    m_byURI.emplace(added->uri, added);
    m_byPrefix.emplace(added->prefix, added);
    Pin(pins, added);
    return added;
  }

  void Remove(NamespaceEntry* entry) {
    m_byURI.erase(entry->uri);
    m_byPrefix.erase(entry->prefix);
    if (!entry->base.empty()) {
      auto base = m_bases.find(entry->base);
      if (base != m_bases.end() && --base->second.live == 0) m_bases.erase(base);
    }
    delete entry;
  }

  // A namespace found by URI or prefix becomes permanent; that write takes
  // the lock alone, and happens once per namespace.
  template <typename Map>
  const Namespace* FindPermanent(Map& map, std::string_view key) {
    {
      std::shared_lock<std::shared_mutex> lock(m_mutex);
      auto it = map.find(key);
      if (it == map.end()) return nullptr;
      if (it->second->permanent) return it->second;
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    auto it = map.find(key);
    return it == map.end() ? nullptr : MakePermanent(it->second);
  }

  // Caller holds the lock, shared or alone.
  static const NameEntry* FindName(const Namespace* ns, std::string_view local) {
    const NamespaceEntry* entry = static_cast<const NamespaceEntry*>(ns);
    auto it = entry->byLocal.find(local);
    return it == entry->byLocal.end() ? nullptr : it->second.get();
  }

  // Caller holds the lock alone. A permanent request makes a found name
  // permanent; a new name is permanent or implicit as asked.
  NameEntry* InternLocked(const Namespace* ns, std::string_view local, bool permanent) {
    NamespaceEntry* entry = Entry(ns);
    auto it = entry->byLocal.find(local);
    if (it != entry->byLocal.end()) {
      if (permanent && !it->second->permanent) {
        it->second->permanent = true;
        ++m_permanentNames;
      }
      return it->second.get();
    }
    if (permanent) ++m_permanentNames;
    auto name = std::make_unique<NameEntry>();
    name->ns = ns;
    name->local = std::string(local);
    name->qualified = ns->prefix + ":" + name->local;
    name->permanent = permanent;
    NameEntry* added = name.get();
    entry->byLocal.emplace(added->local, std::move(name));
    return added;
  }

  // Names of permanent namespaces that are permanent too: about 250 bytes
  // each, so the budget bounds them at some 16 MB.
  static constexpr size_t kPermanentNameBudget = size_t(1) << 16;
  size_t m_permanentNames = 0;  // counts every permanent name (an upper bound of the above)

  std::shared_mutex m_mutex;
  // The maps own the entries (removed entries are deleted); keys view the
  // entries' own texts.
  std::unordered_map<std::string_view, NamespaceEntry*> m_byURI;
  std::unordered_map<std::string_view, NamespaceEntry*> m_byPrefix;
  std::unordered_map<std::string, PrefixBase> m_bases;
  WellKnown m_known{};
};

namespace {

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

NamespacePins::~NamespacePins() { TheRegistry().Release(this); }
void NamespacePins::Adopt(const NamespacePins& other) { TheRegistry().Adopt(this, other); }

const Namespace* FindNamespaceByURI(std::string_view uri) { return TheRegistry().ByURI(uri); }
const Namespace* FindNamespaceByPrefix(std::string_view prefix) { return TheRegistry().ByPrefix(prefix); }

const Namespace* RegisterNamespace(std::string_view uri, std::string_view suggestedPrefix, bool* tookSuggested) {
  if (uri.empty()) throw XMP_Error(kXMPErr_BadSchema, "Empty namespace URI");
  if (!suggestedPrefix.empty() && suggestedPrefix.back() == ':') suggestedPrefix.remove_suffix(1);
  if (!IsXMLName(suggestedPrefix) || suggestedPrefix.find(':') != std::string_view::npos) {
    throw XMP_Error(kXMPErr_BadParam, "Namespace prefix is not an XML name");
  }
  return TheRegistry().RegisterPermanent(uri, suggestedPrefix, tookSuggested);
}

const Namespace* RegisterParsedNamespace(std::string_view uri, std::string_view suggestedPrefix,
                                         NamespacePins* pins) {
  return TheRegistry().RegisterParsed(uri, suggestedPrefix, pins);
}

RegistryCounts CountRegistry() { return TheRegistry().Counts(); }

const QName* InternName(const Namespace* ns, std::string_view local) { return TheRegistry().Intern(ns, local); }
const QName* InternParsedName(const Namespace* ns, std::string_view local, NamespacePins* pins) {
  return TheRegistry().InternParsed(ns, local, pins);
}
const QName* FindQualifiedName(std::string_view qualified) { return TheRegistry().Qualified(qualified); }
const WellKnown& Known() { return TheRegistry().Known(); }

}  // namespace xmptk
