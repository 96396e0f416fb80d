/*
 * Tests a reference-counted filter that accepts or rejects marker types by looking them up in a
 * list: in exclusive mode listed types are rejected, otherwise only listed types pass. The simpler
 * tests hold the filter through a small guard that gives back the first reference at scope end;
 * the tracker and thread tests count references by hand. The tracker test installs a recording
 * tracker around construction and final release to see the object's life from outside.
 */
#include <qelchrono/MarkerTypeFilter.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <qelcore/MemoryTracker.h>

using qelchrono::MarkerTypeFilter;
using qelcore::utility::MemoryTracker;
using Type = MarkerTypeFilter::MarkerType;
using TypeSet = MarkerTypeFilter::MarkerTypeSet;

namespace {

// Holds a filter and releases it at the end of a test, failed or not.
struct FilterRef {
  // A new filter starts with one reference, which this guard owns.
  FilterRef() : filter(new MarkerTypeFilter()) {}
  ~FilterRef() { filter->Release(); }
  MarkerTypeFilter* operator->() const { return filter; }
  MarkerTypeFilter* filter;
};

// Keeps the live objects by address and a count of registrations that never goes down, so a test
// can tell an object that was released from one that was not registered at all.
class RecordingTracker : public MemoryTracker {
 public:
  void Register(const void* object, std::size_t size, const char* typeName) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The text is type name, colon, size, so a test can match the start without depending on the
    // object's size.
    m_live[object] = std::string(typeName) + ":" + std::to_string(size);
    ++m_registrations;
  }
  void Unregister(const void* object) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live.erase(object);
  }
  std::map<const void*, std::string> m_live;
  int m_registrations = 0;
  std::mutex m_mutex;
};

}  // namespace

TEST(MarkerTypeFilter, NewFilterValidatesEveryType) {
  FilterRef filter;
  EXPECT_TRUE(filter->GetExclusiveMode());
  EXPECT_TRUE(filter->GetFilterList().empty());
  // An empty list in exclusive mode rejects nothing, not even the empty type.
  for (const Type& type : {Type(u"Chapter"), Type(u""), Type(u"\U0001F600")}) EXPECT_TRUE(filter->Validate(type));
}

TEST(MarkerTypeFilter, InclusiveModeWithEmptyListValidatesNothing) {
  FilterRef filter;
  filter->SetExclusiveMode(false);
  EXPECT_FALSE(filter->GetExclusiveMode());
  EXPECT_FALSE(filter->Validate(u"Chapter"));
  EXPECT_FALSE(filter->Validate(u""));
}

TEST(MarkerTypeFilter, ModesDecideOnExactCodeUnits) {
  FilterRef filter;
  filter->AddMarkerType(u"Chapter");
  filter->AddMarkerType(u"Chapter");  // stays once
  EXPECT_EQ(filter->GetFilterList().size(), 1u);
  struct Case {
    const char16_t* type;
    bool exclusiveResult;
  };
  // The near misses differ in case or by a trailing space and count as unlisted: they pass in
  // exclusive mode and fail in inclusive mode.
  const Case cases[] = {{u"Chapter", false}, {u"chapter", true}, {u"CHAPTER", true}, {u"Chapter ", true}};
  for (const Case& c : cases) {
    filter->SetExclusiveMode(true);
    EXPECT_EQ(filter->Validate(c.type), c.exclusiveResult);
    filter->SetExclusiveMode(false);
    EXPECT_EQ(filter->Validate(c.type), !c.exclusiveResult);
  }
}

TEST(MarkerTypeFilter, SetOperations) {
  FilterRef filter;
  filter->AddMarkerTypes(TypeSet{u"a", u"b", u"c"});
  filter->RemoveMarkerType(u"b");
  filter->RemoveMarkerType(u"absent");
  EXPECT_EQ(filter->GetFilterList(), (TypeSet{u"a", u"c"}));

  TypeSet copy = filter->GetFilterList();
  copy.insert(u"z");  // a copy: the filter does not change
  EXPECT_EQ(filter->GetFilterList().size(), 2u);

  filter->RemoveMarkerTypes(TypeSet{u"a", u"missing"});
  EXPECT_EQ(filter->GetFilterList(), (TypeSet{u"c"}));
  filter->RemoveAllMarkerTypes();
  EXPECT_TRUE(filter->GetFilterList().empty());
}

TEST(MarkerTypeFilter, RegistersWithAnInstalledTrackerAndLivesByItsCount) {
  RecordingTracker tracker;
  // Installed just for the construction; the tracker is a local, so it must be uninstalled before
  // the test ends.
  MemoryTracker::Install(&tracker);
  MarkerTypeFilter* filter = new MarkerTypeFilter();
  MemoryTracker::Install(nullptr);
  ASSERT_EQ(tracker.m_live.size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this prefix.
  EXPECT_EQ(tracker.m_live.begin()->second.rfind("qelchrono::MarkerTypeFilter:", 0), 0u);

  filter->AddRef();
  filter->Release();
  EXPECT_EQ(filter->GetRefCount(), 1);

  // Installed again so that the unregistration on destruction reaches this tracker.
  MemoryTracker::Install(&tracker);
  filter->Release();  // the last reference: destroyed and unregistered
  MemoryTracker::Install(nullptr);
  EXPECT_TRUE(tracker.m_live.empty());
  EXPECT_EQ(tracker.m_registrations, 1);

  // Without a tracker nothing is registered.
  FilterRef untracked;
  EXPECT_EQ(tracker.m_registrations, 1);
}

TEST(MarkerTypeFilter, UsedFromManyThreadsAtOnce) {
  MarkerTypeFilter* filter = new MarkerTypeFilter();
  filter->AddMarkerType(u"always");
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::atomic<int> wrongAnswers{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Taken before the thread starts, so each thread owns a reference from its first instruction
    // up to its own Release.
    filter->AddRef();
    threads.emplace_back([filter, t, &wrongAnswers] {
      const Type own = u"type-" + qelcore::utility::UTF8to16(std::to_string(t));
      for (int i = 0; i < kRounds; ++i) {
        filter->AddMarkerType(own);
        if (!filter->GetFilterList().count(u"always")) ++wrongAnswers;
        // "always" stays listed throughout; the mode and the other types change
        // under every reader.
        filter->GetExclusiveMode();
        // Other threads switch the mode meanwhile, so the answer is not predictable and the call
        // only adds contention.
        filter->Validate(own);
        filter->AddMarkerTypes(TypeSet{u"shared-1", u"shared-2"});
        filter->RemoveMarkerTypes(TypeSet{u"shared-1"});
        // Every 100th round sets the mode: exclusive at 0, 200 and 400, inclusive at 100, 300 and
        // 500.
        if (i % 100 == 0) filter->SetExclusiveMode(i % 200 == 0);
        filter->RemoveMarkerType(own);
      }
      filter->Release();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrongAnswers.load(), 0);
  // Eight references were added and eight released, which leaves the one from construction.
  EXPECT_EQ(filter->GetRefCount(), 1);
  const TypeSet left = filter->GetFilterList();
  EXPECT_EQ(left.count(u"always"), 1u);
  // Each thread removes shared-1 after adding it, so whatever the interleaving, the last operation
  // on it is a removal. shared-2 is never removed, and each thread takes out its own type.
  EXPECT_EQ(left.count(u"shared-1"), 0u);
  EXPECT_EQ(left.count(u"shared-2"), 1u);
  EXPECT_EQ(left.size(), 2u);
  filter->Release();
}

TEST(MarkerTypeFilter, DebugDump) {
  FilterRef filter;
  filter->AddMarkerTypes(TypeSet{u"Chapter", u"Cue"});
  filter->SetExclusiveMode(false);
  testing::internal::CaptureStdout();
  filter->debug_Dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "      [DEBUG qelchrono::MarkerTypeFilter::debug_Dump()] Entering\n"
            "        m_exclusiveMode= 'false'\n"
            "        m_filterList:\n"
            "          Type[1]= 'Chapter'\n"
            "          Type[2]= 'Cue'\n"
            "      [DEBUG qelchrono::MarkerTypeFilter::debug_Dump()] Exiting\n"
            "\n");
}
