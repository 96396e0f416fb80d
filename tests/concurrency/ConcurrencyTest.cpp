// The library and the tool's readers used from many threads at once: each
// thread with its own documents (sharing only the process-wide namespace
// registry and the allocator), one filter shared by all, objects made on one
// thread and freed on another. The results are checked here; data races are
// what the ThreadSanitizer build of this test (QELCHRONO_TSAN) reports.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include <qelchrono/MarkerIO.h>
#include <qelchrono/MarkerTypeFilter.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>

#include <qelmedia/MediaFile.h>
#include <qelchrono/MarkerList.h>
#include <qelchrono/TimeText.h>

namespace {

using qelchrono::Marker;
using qelchrono::MarkerTypeFilter;
using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPTemporalMetadataCollector;
// The vector type that ReadAllMarkers fills and WriteAllMarkers takes.
typedef std::vector<boost::shared_ptr<Marker>> Markers;

// Must be even: ObjectsFreedOnOtherThreads pairs the threads, and with 7 of them thread 6 would
// ask for lane 3 when only lanes 0 to 2 exist.
constexpr int kThreads = 8;

// A file that cannot be opened gives an empty string, which a test has to check for itself.
std::string Sample() {
  std::ifstream in(std::string(QELCHRONO_SOURCE_DIR) + "/samples/sequence.xmp", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each thread gets its own copy of the body, but whatever the body captures by reference is
// shared. Since every thread is joined before the return, callers may capture locals and read the
// results afterwards without a lock.
void OnThreads(int count, const std::function<void(int)>& body) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back(body, i);
  for (std::thread& thread : threads) thread.join();
}

// What one thread makes of the sample: parse, collect, rewrite the markers,
// serialize, parse again and read the markers back.
std::string WorkOnOwnDocument(const std::string& sample, int thread) {
  SXMPMeta meta(sample.data(), static_cast<XMP_StringLen>(sample.size()));
  // A namespace of this thread's own, so that the registry grows under
  // several writers at once.
  const std::string ns = "http://example.org/thread/" + std::to_string(thread) + "/";
  std::string prefix;
  // Every call suggests the same prefix, and the registry picks another when it is taken. The
  // property below is set by namespace URI, so it does not matter which prefix comes back.
  SXMPMeta::RegisterNamespace(ns.c_str(), "thr", &prefix);
  meta.SetProperty(ns.c_str(), "worker", std::to_string(thread).c_str());

  const XMPTemporalMetadataCollector collector(meta, 0, XMPDocOpsTemporal::kTimeUnspecified);
  const std::size_t collected = collector.GetXMPTemporalMetadataInfoCollection().size();

  Markers markers;
  qelchrono::ReadAllMarkers(meta, markers);
  markers.push_back(boost::make_shared<Marker>("added"));
  // The non-ASCII letter makes the name go through a real conversion on its way into the packet.
  markers.back()->SetName(u"from a thread \u00E9");
  qelchrono::WriteAllMarkers(markers, meta, 25, 1);

  std::string packet;
  meta.SerializeToBuffer(&packet);
  SXMPMeta again(packet.data(), static_cast<XMP_StringLen>(packet.size()));
  Markers read;
  qelchrono::ReadAllMarkers(again, read);

  // The document is handed the address of the reparsed metadata, so it is declared later and
  // destroyed first.
  XMPDocOpsTemporal document;
  document.OpenXMP(&again, "", 0);
  std::size_t tracks = 0;
  for (auto it = document.TrackListIteratorBegin(); it != document.TrackListIteratorEnd(); ++it) ++tracks;
  // Holds only counts and nothing that depends on the thread number, so the results of different
  // threads can be compared.
  return std::to_string(collected) + "/" + std::to_string(read.size()) + "/" + std::to_string(tracks);
}

TEST(Concurrency, SeparateDocumentsOnSeparateThreadsAgree) {
  const std::string sample = Sample();
  ASSERT_FALSE(sample.empty());
  // The reference run happens before any thread starts. Its number -1 is used by no worker, so its
  // namespace is its own as well.
  const std::string expected = WorkOnOwnDocument(sample, -1);
  // Sized up front, so each thread assigns to its own element and the vector never reallocates
  // under them.
  std::vector<std::string> results(kThreads);
  OnThreads(kThreads, [&](int thread) {
    // The number is different for each round as well: thread 7 in round 2 uses 72. That makes 24
    // namespaces registered by the workers.
    for (int round = 0; round < 3; ++round) results[thread] = WorkOnOwnDocument(sample, thread * 10 + round);
  });
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

TEST(Concurrency, LargePacketsOnSeparateThreads) {
  // Packets of 4 MiB and more have their XML nodes in blocks of the reading
  // thread's own: each thread reads its own packet, with its own values.
  const auto packet = [](int thread) {
    std::string items;
    for (int i = 0; i < 200000; ++i) items += "<rdf:li>" + std::to_string(thread) + "." + std::to_string(i) + "</rdf:li>";
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:subject><rdf:Bag>" +
           items + "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>";
  };
  std::vector<std::string> packets;
  for (int thread = 0; thread < kThreads; ++thread) packets.push_back(packet(thread));
  // For a one-digit thread number the items take 19 fixed characters each plus 1088890 digits in
  // total, 4888890 bytes against a limit of 4194304. A smaller item count could fall below the
  // limit, and this check would show it.
  ASSERT_GT(packets[0].size(), size_t(4) << 20);
  std::vector<std::string> results(kThreads);
  OnThreads(kThreads, [&](int thread) {
    for (int round = 0; round < 2; ++round) {
      SXMPMeta meta(packets[thread].data(), static_cast<XMP_StringLen>(packets[thread].size()));
      std::string last;
      // XMP array indices start at 1, so item 200000 is the last one, made with i = 199999.
      meta.GetArrayItem(kXMP_NS_DC, "subject", 200000, &last, nullptr);
      results[thread] = std::to_string(meta.CountArrayItems(kXMP_NS_DC, "subject")) + " " + last;
    }
  });
  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_EQ(results[thread], "200000 " + std::to_string(thread) + ".199999");
  }
}

TEST(Concurrency, OneFilterSharedByEveryThread) {
  // Counted by reference: this function holds the first reference and gives it up with Release,
  // not delete.
  MarkerTypeFilter* filter = new MarkerTypeFilter();
  filter->AddMarkerType(u"Chapter");
  std::atomic<int> validated{0};
  OnThreads(kThreads, [&](int thread) {
    // Each thread holds a reference of its own while it works and returns it at the end.
    filter->AddRef();
    MarkerTypeFilter::MarkerType own = u"Type";
    // Gives "TypeA" to "TypeH", one per thread, so no thread removes a type that another has just
    // added.
    own.push_back(static_cast<char16_t>(u'A' + thread));
    for (int i = 0; i < 200; ++i) {
      filter->AddMarkerType(own);
      // "Chapter" stays listed throughout, so the answer does not depend on what the other threads
      // are adding or removing.
      if (!filter->Validate(u"Chapter")) ++validated;  // exclusive: a listed type is dropped
      filter->RemoveMarkerType(own);
      // Sets the mode the filter is already in: a write that competes with the readers but leaves
      // their answers alone.
      if (i % 50 == 0) filter->SetExclusiveMode(true);
      (void)filter->GetFilterList();
    }
    filter->Release();
  });
  EXPECT_EQ(validated.load(), kThreads * 200);
  // Every thread has removed its own type again, which leaves "Chapter".
  EXPECT_EQ(filter->GetFilterList().size(), 1u);
  // The last reference goes on a thread other than the one that made it.
  std::thread([filter] { filter->Release(); }).join();
}

// A hand-over queue: objects made by one thread, destroyed by another.
template <class T>
class HandOver {
 public:
  void Put(T item) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.push_back(std::move(item));
    m_ready.notify_one();
  }
  // Blocks until an item is there, with no time limit, so there must be a Put for every Take. The
  // condition is checked before waiting and after each wake-up, which covers items put in early
  // and spurious wake-ups.
  T Take() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [this] { return !m_items.empty(); });
    T item = std::move(m_items.front());
    m_items.pop_front();
    return item;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<T> m_items;
};

// Can only be moved, because of its unique pointers. The filter is a plain pointer to a counted
// object, so whoever ends up with the struct has to call Release.
struct Made {
  std::unique_ptr<SXMPMeta> meta;
  Markers markers;
  std::unique_ptr<XMPDocOpsTemporal> document;
  std::unique_ptr<XMPTemporalMetadataCollector> collector;
  MarkerTypeFilter* filter = nullptr;
};

TEST(Concurrency, ObjectsFreedOnOtherThreads) {
  const std::string sample = Sample();
  constexpr int kItems = 40;
  // A lane holds a mutex and cannot be moved, so the vector gets its final size here and must not
  // grow.
  std::vector<HandOver<Made>> lanes(kThreads / 2);
  std::atomic<std::size_t> markersSeen{0};
  OnThreads(kThreads, [&](int thread) {
    // Threads 0 and 1 share lane 0, threads 2 and 3 lane 1, and so on; the even one makes the
    // objects and the odd one frees them.
    HandOver<Made>& lane = lanes[thread / 2];
    if (thread % 2 == 0) {
      for (int i = 0; i < kItems; ++i) {
        Made made;
        made.meta = std::make_unique<SXMPMeta>(sample.data(), static_cast<XMP_StringLen>(sample.size()));
        qelchrono::ReadAllMarkers(*made.meta, made.markers);
        made.document = std::make_unique<XMPDocOpsTemporal>();
        // The metadata lives on the heap, so its address stays valid when the struct is moved
        // through the queue.
        made.document->OpenXMP(made.meta.get(), "", 0);
        made.document->TrackListIteratorBegin();
        made.collector = std::make_unique<XMPTemporalMetadataCollector>(*made.meta, 0, XMPDocOpsTemporal::kTimeUnspecified);
        made.filter = new MarkerTypeFilter();
        made.filter->AddMarkerType(u"Chapter");
        lane.Put(std::move(made));
      }
    } else {
      for (int i = 0; i < kItems; ++i) {
        Made made = lane.Take();
        markersSeen += made.markers.size();
        made.filter->Release();
        made.collector.reset();
        // Released before the metadata it was opened on.
        made.document.reset();
        made.markers.clear();
        made.meta.reset();
      }
    }
  });
  Markers once;
  SXMPMeta meta(sample.data(), static_cast<XMP_StringLen>(sample.size()));
  qelchrono::ReadAllMarkers(meta, once);
  // Four producers with 40 items each, so 160 times the count of a single reading.
  EXPECT_EQ(markersSeen.load(), once.size() * kItems * (kThreads / 2));
}

TEST(Concurrency, ToolReadersOnManyThreads) {
  const std::string sample = Sample();
  // The packet sits between a PNG signature and 64 zero bytes, so the scanner has to find it
  // inside binary data.
  const std::string embedded = std::string("\x89PNG\r\n\x1a\n", 8) + "<?xpacket begin=\"\" id=\"x\"?>" + sample +
                               "<?xpacket end=\"w\"?>" + std::string(64, '\0');
  const std::string jsonLines =
      "{\"name\":\"a\",\"startTime\":\"1.5s\",\"type\":\"Chapter\"}\n{\"name\":\"b\",\"startTime\":\"00:00:10;02@29.97\"}\n";
  // The quoted comma belongs to the name, so this is a header line and two markers.
  const std::string csv = "name,startTime,duration\na,25f25,1s\n\"b, c\",-2s,0\n";
  // The reference result from a single thread, which the workers only read.
  const auto expected = qelmedia::ScanForXmpPacket(embedded);
  ASSERT_TRUE(expected);
  OnThreads(kThreads, [&](int) {
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(qelmedia::ScanForXmpPacket(embedded), expected);
      EXPECT_EQ(qelchrono::ReadMarkerList(jsonLines, "m.jsonl").markers.size(), 2u);
      EXPECT_EQ(qelchrono::ReadMarkerList(csv, "m.csv").markers.size(), 2u);
      // In drop-frame time code the labels ;00 and ;01 are skipped at the first minute, so
      // 00:01:00;02 is frame 60 * 30 + 2 - 2 = 1800. The "+10s" part does not affect the start.
      EXPECT_EQ(qelchrono::ParseTimeRange("00:01:00;02@29.97+10s").start.ticks,
                qelchrono::ParseTimeArgument("1800f30000s1001").ticks);
    }
  });
}

}  // namespace
