// What a write keeps and what it refuses: --in-place on another user's file
// keeps its owner, group, mode, extended attributes (an ACL among them) and
// hard links in every writable format; a read-only file is refused whether
// the edit fits or grows it; a symbolic link another user planted in a
// shared sticky folder is never followed.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "MediaTools.h"

namespace {

namespace fs = std::filesystem;
using cli_test::ReadFile;
using cli_test::RunResult;
using cli_test::RunTool;
using cli_test::ShellQuote;
using cli_test::TempDir;
using cli_test::WriteFile;

// The smallest packet the tests use: one empty description without the xpacket wrapper. It also
// serves as the expected content of files that must stay untouched.
const char* const kSidecar =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>";

// One JSON line per marker, with marker i at frame i of 25 per second. The names run from "Marker
// 0" to count - 1, and a count of 0 gives an empty text.
std::string Markers(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "{\"name\":\"Marker " + std::to_string(i) + "\",\"startTime\":\"" + std::to_string(i) + "f25\"}\n";
  return text;
}

// A user and group id with no account, for files of "another user" (only
// root can give them).
uid_t OtherId() {
  // Takes the first id from 54321 to 54399 that has no account, and falls back to 54321 if all are
  // taken. Callers also use the next one or two numbers as further ids.
  for (uid_t id = 54321; id < 54400; ++id)
    if (::getpwuid(id) == nullptr) return id;
  return 54321;
}

// A snapshot of what a write must preserve, taken before and after and then compared. The inode is
// included to tell a rewrite in place from a replacement.
struct Identity {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  nlink_t links = 0;
  ino_t inode = 0;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// If stat fails, the result keeps its zero defaults, so a vanished file shows up as a mismatch in
// the caller's comparisons.
Identity IdentityOf(const fs::path& path) {
  Identity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return id;
  id.uid = st.st_uid;
  id.gid = st.st_gid;
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, so the
  // value can be compared with plain numbers such as 0640.
  id.mode = st.st_mode & 07777;
  id.links = st.st_nlink;
  id.inode = st.st_ino;
  char names[4096];
  // Returns the names as one block, each ended by a zero byte. On failure the size is -1, the loop
  // does not run and the list stays empty.
  ssize_t size = ::listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < size;) {
    std::string name(names + at);
    // Steps over the name and its zero byte: "user.origin" has 11 characters, so the next name
    // starts 12 further on.
    at += static_cast<ssize_t>(name.size()) + 1;
    char value[1024];
    ssize_t length = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
    // A value that cannot be read is recorded as empty, so the attribute's name still takes part
    // in the comparison.
    id.attributes.emplace_back(name, std::string(value, length > 0 ? static_cast<std::size_t>(length) : 0));
  }
  // The system promises no order for the names. Sorting lets two snapshots be compared directly.
  std::sort(id.attributes.begin(), id.attributes.end());
  return id;
}

// An access ACL: owner rw, user `reader` r, group r, mask r, others none.
std::string AccessAcl(uid_t reader) {
  // The form Linux stores in the attribute: a 4-byte little-endian version, then 8 bytes per
  // entry. Five entries make 44 bytes in all.
  std::string acl("\x02\x00\x00\x00", 4);
  // Each entry is a 16-bit tag, 16-bit permissions and a 32-bit id, all little-endian. Tags and
  // permissions here fit one byte, so their high bytes are fixed at 0.
  auto entry = [&](unsigned tag, unsigned perm, std::uint32_t id) {
    const unsigned char bytes[8] = {static_cast<unsigned char>(tag), 0, static_cast<unsigned char>(perm), 0,
                                    static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                    static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    acl.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  };
  // 0xFFFFFFFF means "no id" and is used wherever the tag alone names the subject. The entries
  // stay in ascending tag order, as the kernel requires. Owner 6, mask 4 and others 0 agree with
  // mode 0640, so setting the list does not change the mode the test checks.
  entry(0x01, 6, 0xFFFFFFFFu);
  entry(0x02, 4, reader);
  entry(0x04, 4, 0xFFFFFFFFu);
  entry(0x10, 4, 0xFFFFFFFFu);
  entry(0x20, 0, 0xFFFFFFFFu);
  return acl;
}

struct WrittenKind {
  std::string name;
  std::string extension;
  const media_test::MediaKind* media;  // null: an XMP sidecar
};

// Puts the sidecar in front of the media kinds so that one loop covers both. The pointers refer to
// elements of MediaKinds() and stay valid only while that collection does.
std::vector<WrittenKind> WritableKinds() {
  std::vector<WrittenKind> kinds = {{"sidecar", "xmp", nullptr}};
  for (const media_test::MediaKind& kind : media_test::MediaKinds()) kinds.push_back({kind.name, kind.extension, &kind});
  return kinds;
}

// Only the media branch can report failure through the result; the sidecar branch returns true
// once the text has been handed to WriteFile.
bool Make(const WrittenKind& kind, const fs::path& path) {
  if (!kind.media) {
    WriteFile(path, kSidecar);
    return true;
  }
  return media_test::MakeMedia(*kind.media, path);
}

// Runs every writable format with a small and a large marker list, with and without a second hard
// link. Each round builds a fresh file, gives it a foreign identity, edits it in place and
// compares the snapshots. Root is needed for chown and for the trusted attribute.
TEST(FileIdentity, InPlaceOnAnotherUsersFileKeepsOwnerModeAttributesAndLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root (to own files as another user)";
  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
  const uid_t other = OtherId();
  TempDir dir;
  WriteFile(dir / "few.json", Markers(2));
  WriteFile(dir / "many.json", Markers(2000));
  for (const WrittenKind& kind : WritableKinds()) {
    // few: fits the padding (patched, or rewritten the first time a packet is
    // added); many: grows the file. linked: a second name for the file.
    for (const char* markers : {"few", "many"}) {
      for (bool linked : {false, true}) {
        SCOPED_TRACE(kind.name + " " + markers + (linked ? " linked" : ""));
        const fs::path file = dir / ("f." + kind.extension);
        const fs::path link = dir / ("link." + kind.extension);
        // Both names are reused in the next round, so they must go first; a leftover link would
        // change the link count. Removing a name that does not exist is no error.
        fs::remove(file);
        fs::remove(link);
        ASSERT_TRUE(Make(kind, file));
        // One edit first so that "few" then fits the packet's padding.
        ASSERT_EQ(RunTool({"markers", "set", file.string(), "--from", (dir / "few.json").string(), "--in-place"}).status, 0);
        // Owner, mode and attributes are set only after the preparing edit, so just the one
        // measured edit has to preserve them.
        ASSERT_EQ(::chown(file.c_str(), other, other + 1), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        // The length of 8 covers "camera 7" without the closing zero byte.
        ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "camera 7", 8, 0), 0);
        ASSERT_EQ(::setxattr(file.c_str(), "trusted.note", "kept", 4, 0), 0);
        const std::string acl = AccessAcl(other + 2);
        // Not every file system supports access lists. A failure is remembered here, and the check
        // that depends on the list is then left out.
        const bool haveAcl = ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
        // The link has to exist before the snapshot, so that the recorded count is already 2.
        if (linked) fs::create_hard_link(file, link);
        const Identity before = IdentityOf(file);
        // A sidecar has no frames to hash; the matching check after the edit is left out for it
        // too.
        const std::string frames = kind.media ? media_test::FrameHashes(file) : "";

        const RunResult r = RunTool(
            {"markers", "set", file.string(), "--from", (dir / (std::string(markers) + ".json")).string(), "--in-place"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Identity after = IdentityOf(file);
        EXPECT_EQ(after.uid, other);
        EXPECT_EQ(after.gid, other + 1);
        EXPECT_EQ(after.mode, 0640u);
        EXPECT_EQ(after.attributes, before.attributes);
        if (haveAcl) {
          EXPECT_EQ(after.attributes.front().first, "system.posix_acl_access");
        }
        EXPECT_EQ(after.links, before.links);
        if (linked) {
          // Only linked files must keep their inode, since that is what holds the two names
          // together. Without a link the inode is left unchecked.
          EXPECT_EQ(after.inode, before.inode);
          EXPECT_EQ(ReadFile(link), ReadFile(file));
          // The rename would have split the links: the note says which way it went.
          if (std::string(markers) == "many") {
            // Expected only for the large list. The small one fits the padding, where there is no
            // choice of method to report.
            EXPECT_NE(r.err.find("rewritten through its own inode"), std::string::npos) << r.err;
          }
        } else {
          // With a single name nothing about the write needs explaining, so any message at all
          // counts as a failure.
          EXPECT_EQ(r.err, "");
        }
        const RunResult read = RunTool({"markers", file.string(), "--format", "json"});
        EXPECT_EQ(read.status, 0) << read.err;
        // The JSON listing has one line per marker, so counting line ends gives the number of
        // markers.
        EXPECT_EQ(std::count(read.out.begin(), read.out.end(), '\n'), std::string(markers) == "many" ? 2000 : 2);
        if (kind.media) {
          EXPECT_EQ(media_test::FrameHashes(file), frames);
        }
        // No temporary stays, of either kind.
        for (const auto& entry : fs::directory_iterator(dir.Path()))
          EXPECT_EQ(entry.path().filename().string().find(".qelchrono-"), std::string::npos) << entry.path();
      }
    }
  }
}

// Runs the tool as `uid` (setpriv), or as this user when uid is ours.
RunResult RunAs(uid_t uid, const std::vector<std::string>& args) {
  // Skips setpriv when no change of user is needed, so the test also runs for ordinary users and
  // where setpriv is not installed.
  if (uid == ::geteuid()) return RunTool(args);
  // The group becomes the same number as the user, and the supplementary groups are cleared, so no
  // right inherited from root's groups can let a write through.
  return RunTool(args, "",
                 "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) + " --clear-groups");
}

TEST(FileIdentity, ReadOnlyFilesAreRefusedWhetherTheEditFitsOrGrows) {
  if (!media_test::HaveProgram("ffmpeg")) GTEST_SKIP() << "needs ffmpeg";
  // As this user; as root also as another user (the two rules: access(W_OK)
  // for users, the write bits for root).
  std::vector<uid_t> writers = {::geteuid()};
  if (::geteuid() == 0 && media_test::HaveProgram("setpriv")) {
    const std::string other = "setpriv --reuid=" + std::to_string(OtherId()) + " --regid=" +
                              std::to_string(OtherId()) + " --clear-groups";
    // A non-empty text gives the reason why the tool cannot run under the other id, and then the
    // whole test is skipped.
    if (const std::string why = cli_test::CannotRunAs(other); !why.empty()) GTEST_SKIP() << why;
    writers.push_back(OtherId());
  }
  const media_test::MediaKind& wav = media_test::MediaKinds()[5];
  // Guards the index above: if the list of kinds changes its order, the test stops here instead of
  // running on another format.
  ASSERT_STREQ(wav.extension, "wav");
  for (uid_t writer : writers) {
    TempDir dir;
    // The other user must be able to pass through the temporary folder to reach the files inside.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const fs::path folder = dir / "work";
    fs::create_directory(folder);
    // The writer owns the folder and could replace files in it by renaming. A refusal can
    // therefore only come from the state of the file itself.
    ASSERT_EQ(::chown(folder.c_str(), writer, writer), 0);
    WriteFile(folder / "few.json", Markers(2));
    WriteFile(folder / "many.json", Markers(2000));
    WriteFile(folder / "f.xmp", kSidecar);
    ASSERT_TRUE(media_test::MakeMedia(wav, folder / "f.wav"));
    for (const char* name : {"f.xmp", "f.wav"}) {
      // Written once while still writable, so that the later "few" edit meets a file that already
      // has its packet.
      ASSERT_EQ(RunTool({"markers", "set", (folder / name).string(), "--from", (folder / "few.json").string(),
                         "--in-place"})
                    .status,
                0);
      ASSERT_EQ(::chown((folder / name).c_str(), writer, writer), 0);
      // Removing the write bits comes last, because the preparing edit above has to succeed first.
      ASSERT_EQ(::chmod((folder / name).c_str(), 0444), 0);
    }
    WriteFile(folder / "existing.xmp", kSidecar);
    ASSERT_EQ(::chown((folder / "existing.xmp").c_str(), writer, writer), 0);
    ASSERT_EQ(::chmod((folder / "existing.xmp").c_str(), 0444), 0);
    for (const char* name : {"f.xmp", "f.wav"}) {
      for (const char* markers : {"few", "many"}) {
        SCOPED_TRACE(std::string(name) + " " + markers + " as uid " + std::to_string(writer));
        const fs::path file = folder / name;
        const std::string bytes = ReadFile(file);
        const std::string from = (folder / (std::string(markers) + ".json")).string();
        RunResult r = RunAs(writer, {"markers", "set", file.string(), "--from", from, "--in-place"});
        // Status 3 marks this refusal, unlike the status 1 for a wrong output format. The message
        // must name the mode, and the bytes must not have changed.
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_NE(r.err.find("mode 0444"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(file), bytes);
        // -o onto an existing read-only file is refused the same way.
        r = RunAs(writer, {"markers", "set", file.string(), "--from", from, "-o", (folder / "existing.xmp").string()});
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(ReadFile(folder / "existing.xmp"), kSidecar);
      }
    }
  }
}

// A user who may write another user's file (through its group) but cannot
// give it away: the file is rewritten through its own inode and stays the
// other user's.
TEST(FileIdentity, AGroupWritableFileOfAnotherUserStaysTheirs) {
  if (::geteuid() != 0 || !media_test::HaveProgram("setpriv")) GTEST_SKIP() << "needs root and setpriv";
  // Three different ids: the owner, the writer, and a group that ties them together.
  const uid_t owner = OtherId(), writer = owner + 1;
  const gid_t group = owner + 2;
  if (const std::string why = cli_test::CannotRunAs("setpriv --reuid=" + std::to_string(writer) + " --regid=" +
                                          std::to_string(writer) + " --groups=" + std::to_string(group));
      !why.empty())
    GTEST_SKIP() << why;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const fs::path folder = dir / "shared";
  fs::create_directory(folder);
  // The writer owns the folder, so creating and renaming files there is allowed. What an ordinary
  // user cannot do is give a new file to the other owner.
  ASSERT_EQ(::chown(folder.c_str(), writer, group), 0);
  WriteFile(folder / "m.json", Markers(3));
  const fs::path file = folder / "theirs.xmp";
  WriteFile(file, kSidecar);
  ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
  // The group's write bit in 0664 is the writer's only right to this file.
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  // The shared group is passed as a supplementary group, while the writer's primary group is a
  // different one. A newly created file would thus differ from the original in its owner at least.
  const RunResult r = RunTool({"markers", "set", file.string(), "--from", (folder / "m.json").string(), "--in-place"}, "",
                              "setpriv --reuid=" + std::to_string(writer) + " --regid=" + std::to_string(writer) +
                                  " --groups=" + std::to_string(group));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("rewritten through its own inode (not atomic), because its owner and group"), std::string::npos)
      << r.err;
  const Identity after = IdentityOf(file);
  EXPECT_EQ(after.uid, owner);
  EXPECT_EQ(after.gid, group);
  EXPECT_EQ(after.mode, 0664u);
  // Three markers are numbered 0 to 2, so finding the last one shows that the list was written to
  // its end.
  EXPECT_NE(ReadFile(file).find("Marker 2"), std::string::npos);
}

TEST(FileIdentity, LinksPlantedByAnotherUserInAStickyFolderAreNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root (to plant a link as another user)";
  const uid_t other = OtherId();
  TempDir dir;
  WriteFile(dir / "m.json", Markers(1));
  WriteFile(dir / "in.xmp", kSidecar);
  WriteFile(dir / "victim.xmp", "the victim's own content");
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  // Mode 01777 is that of a shared temporary folder: everyone may create entries, but the sticky
  // bit stops users from removing each other's.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  // A link the other user planted, to the victim, and one through another
  // user's folder.
  fs::create_symlink(dir / "victim.xmp", shared / "evil.xmp");
  // lchown changes the owner of the link itself; chown would follow it and give the victim's file
  // away instead.
  ASSERT_EQ(::lchown((shared / "evil.xmp").c_str(), other, other), 0);
  const fs::path theirs = dir / "theirs";
  fs::create_directory(theirs);
  fs::create_symlink(dir / "victim.xmp", theirs / "link.xmp");
  // Here the link keeps this user as its owner and only the folder belongs to the other user, so a
  // check of the link's owner alone would miss this case.
  ASSERT_EQ(::chown(theirs.c_str(), other, other), 0);
  // The target does not exist yet, so following this link has to create it.
  fs::create_symlink(dir / "mine.xmp", shared / "mine.xmp");  // ours: followed

  for (const fs::path& planted : {shared / "evil.xmp", theirs / "link.xmp"}) {
    SCOPED_TRACE(planted.string());
    RunResult r = RunTool({"markers", "set", (dir / "in.xmp").string(), "--from", (dir / "m.json").string(), "-o", planted.string()});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("refusing to follow the symbolic link"), std::string::npos) << r.err;
    // --in-place through it: read, but never written.
    fs::copy_file(dir / "in.xmp", dir / "victim.xmp", fs::copy_options::overwrite_existing);
    const std::string victim = ReadFile(dir / "victim.xmp");
    r = RunTool({"markers", "set", planted.string(), "--from", (dir / "m.json").string(), "--in-place"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(ReadFile(dir / "victim.xmp"), victim);
    // The link must still be a link: replacing it with a regular file would be wrong too, even
    // with the victim untouched.
    EXPECT_TRUE(fs::is_symlink(planted));
    // Puts the plain text back, so the second link starts from the same state as the first.
    WriteFile(dir / "victim.xmp", "the victim's own content");
  }
  EXPECT_EQ(ReadFile(dir / "victim.xmp"), "the victim's own content");
  RunResult r = RunTool({"markers", "set", (dir / "in.xmp").string(), "--from", (dir / "m.json").string(), "-o", (shared / "mine.xmp").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The write goes through the link: the link stays in place, and its target now exists as a
  // regular file.
  EXPECT_TRUE(fs::is_symlink(shared / "mine.xmp"));
  EXPECT_TRUE(fs::is_regular_file(dir / "mine.xmp"));
}

}  // namespace
