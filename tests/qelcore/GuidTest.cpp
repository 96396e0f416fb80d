/*
 * Checks how a Guid is created, written as text and read back. The creation tests gather their
 * results in a std::set, so a repeated value shows as a refused insert or as a set smaller than
 * expected. The parsing tests look at the output argument as well as the returned flag. The last
 * test relies on POSIX fork and pipe to compare what two processes create from the same copied
 * memory.
 */
#include <qelcore/Guid.h>

#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using qelcore::utility::Guid;

TEST(Guid, CreatedGuidsAreUniqueAndRandomVersion4) {
  std::set<Guid> seen;
  // The third group must start with 4, the version, and the fourth with 8, 9, a or b, because the
  // two top variant bits are 10.
  const std::regex textForm("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  for (int i = 0; i < 2000; ++i) {
    const Guid guid = Guid::CreateUnique();
    EXPECT_FALSE(guid.IsNil());
    EXPECT_TRUE(std::regex_match(guid.AsUTF8String(), textForm)) << guid.AsUTF8String();
    EXPECT_TRUE(seen.insert(guid).second);
  }
}

TEST(Guid, CreatedOnManyThreadsStayUnique) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  // Sized before any thread starts: each thread appends only to its own made[t], so no lock is
  // needed as long as the outer vector never grows meanwhile.
  std::vector<std::vector<Guid>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(Guid::CreateUnique());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<Guid> all;
  for (const auto& list : made) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST(Guid, PartsAreWrittenInTextOrder) {
  // The first two tail bytes form the fourth text group, 89ab, and the other six form the last
  // one, cdef01234567.
  const std::uint8_t tail[8] = {0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67};
  const Guid guid(0x01234567u, 0x89ABu, 0xCDEFu, tail);
  EXPECT_EQ(guid.AsUTF8String(), "01234567-89ab-cdef-89ab-cdef01234567");
  EXPECT_EQ(Guid().AsUTF8String(), "00000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(Guid().IsNil());
}

TEST(Guid, ReadsItsTextFormBack) {
  const Guid original = Guid::CreateUnique();
  Guid read;
  ASSERT_TRUE(Guid::FromUTF8String(original.AsUTF8String(), &read));
  EXPECT_EQ(read, original);

  Guid upper;
  ASSERT_TRUE(Guid::FromUTF8String("{01234567-89AB-CDEF-89AB-CDEF01234567}", &upper));
  EXPECT_EQ(upper.AsUTF8String(), "01234567-89ab-cdef-89ab-cdef01234567");
}

TEST(Guid, RejectsTextThatIsNotAGuid) {
  // A created value rather than a nil one, so that a parser which resets its output on failure is
  // caught too.
  const Guid marker = Guid::CreateUnique();
  for (const char* text : {"", "01234567-89ab-cdef-89ab-cdef0123456", "01234567-89ab-cdef-89ab-cdef012345678",
                           "0123456789abcdef89abcdef01234567", "01234567x89ab-cdef-89ab-cdef01234567",
                           "0123456g-89ab-cdef-89ab-cdef01234567", "{01234567-89ab-cdef-89ab-cdef01234567",
                           "(01234567-89ab-cdef-89ab-cdef01234567)"}) {
    Guid out = marker;
    EXPECT_FALSE(Guid::FromUTF8String(text, &out)) << text;
    EXPECT_EQ(out, marker) << "output changed for " << text;
  }
}

// GUIDs are drawn from a per-thread block of random bytes; a forked child
// must not repeat the GUIDs its parent hands out next.
TEST(Guid, ForkedChildDoesNotRepeatParentGuids) {
  (void)Guid::CreateUnique();  // the parent now holds a partly used block
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reports through the pipe and leaves with _exit, which skips the exit handlers and
    // stream buffers it inherited from the test process.
    const std::string text = Guid::CreateUnique().AsUTF8String();
    const ssize_t written = ::write(fds[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  const std::string mine = Guid::CreateUnique().AsUTF8String();
  char buffer[64] = {};
  ::close(fds[1]);
  // The parent has closed its own write end by now, so a child that dies without writing gives end
  // of file here instead of an endless wait.
  const ssize_t got = ::read(fds[0], buffer, sizeof(buffer) - 1);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(36, got);
  EXPECT_NE(mine, std::string(buffer, 36));
}
