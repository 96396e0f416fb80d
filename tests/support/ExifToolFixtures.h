/*
 * Turns a table of named tag lists into XMP files on demand and gives the tests their paths. A
 * request by name first looks in a per-process cache; on a miss it checks once that ExifTool runs,
 * finds the table entry, starts the program with the entry's tags and records the outcome. The
 * files live in a folder tied to the process id, which a static object creates on the first
 * request and deletes at normal exit. An empty path stands for every handled failure, so callers
 * test for it before they open the file.
 */
#ifndef QELCHRONO_TESTS_SUPPORT_EXIFTOOLFIXTURES_H
#define QELCHRONO_TESTS_SUPPORT_EXIFTOOLFIXTURES_H

// XMP sidecars written by ExifTool at test time: files of another program,
// made fresh from the tag assignments below whenever ExifTool is installed,
// so the tests read what that program really writes and nothing is stored.
// ExifTool runs without a shell (the values hold quotes, "<", "&").

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// POSIX leaves the declaration of environ to the program. It is handed to the child so that
// ExifTool sees the same environment as the test.
extern char** environ;

namespace qelchrono_test_support {

// Runs exiftool with `args`, its output and errors discarded; true when it
// exits with status 0.
inline bool RunExifTool(const std::vector<std::string>& args) {
  // The first word is argv[0], the program's own name by convention; the caller's arguments follow
  // it.
  std::vector<std::string> words{"exiftool"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside `words`, so that vector must not change or go away
  // until the spawn call has returned.
  for (std::string& word : words) argv.push_back(word.data());
  // The argument array has no length of its own; the null pointer marks its end.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens these itself before the program starts, so the test's own output streams are
  // untouched. The mode 0 has no effect because no file is created.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  // The "p" form searches PATH. It returns an error number directly instead of setting errno,
  // hence the comparison with 0 below.
  const int spawned = posix_spawnp(&child, "exiftool", &actions, nullptr, argv.data(), environ);
  // Released before the result is examined, so the early return does not leak it.
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // Waiting makes the call synchronous, so the output file is complete when this function returns,
  // and it also reaps the child. An interrupted or failed wait counts as a failed run.
  if (waitpid(child, &status, 0) != child) return false;
  // The exit code has meaning only after a normal exit, so WIFEXITED comes first; a child ended by
  // a signal gives false. On systems where a failed start shows up only as exit status 127, this
  // line catches it as well.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The static runs the version query on the first call only. Later calls reuse that answer, so
// installing or removing the program during a run has no effect.
inline bool HaveExifTool() {
  static const bool present = RunExifTool({"-ver"});
  return present;
}

struct ExifToolFixture {
  // Serves as the lookup key and as the file name without its extension, so it must be unique and
  // valid in a path.
  const char* name;
  std::vector<std::string> tags;  // exiftool assignments, one argument each
};

// One file per shape a reader of temporal XMP meets in the wild.
inline const std::vector<ExifToolFixture>& ExifToolFixtures() {
  // Braces and brackets are ExifTool's notation for structures and lists, and "|" escapes the next
  // character, which is how the JSON values keep their own commas and closing braces. Repeating a
  // flattened tag appends to its list, so the two StartTime entries in "tracks-flattened" belong
  // to two markers. Plain marker times count frames of the track's rate: in "tracks-two-rates",
  // Duration=75 at f25 is 3 seconds. A time with its own suffix, such as 60f30000s1001, brings its
  // own rate. Other tests may depend on these values, so search for the fixture name before
  // changing one.
  static const std::vector<ExifToolFixture> fixtures = {
      {"tracks-two-rates",
       {"-XMP-xmpMM:InstanceID=xmp.iid:7d0c5e2a-0001-4000-8000-00000000e001",
        "-XMP-xmpMM:DocumentID=xmp.did:7d0c5e2a-0001-4000-8000-00000000d001",
        "-XMP-xmpDM:Tracks=[{TrackName=Cuts,TrackType=Video,FrameRate=f25,Markers=["
        "{StartTime=0,Duration=75,Name=Cold open,Comment=before the titles,Type=Chapter,"
        "CuePointParams=[{Key=marker_guid,Value=5e1f0a9b-2c3d-4e5f-8a6b-7c8d9e0f1a2b}]},"
        "{StartTime=200,Duration=50,Name=Act two,Comment=hard cut,Type=Cue,CuePointType=Navigation}]},"
        "{TrackName=Notes,TrackType=Comment,FrameRate=f30000s1001,Markers=["
        "{StartTime=2002,Duration=1001,Name=Mic bump,Comment=NTSC timing,Type=Comment},"
        "{StartTime=60060,Name=Ending,Type=Comment}]}]"}},
      {"markers-all-fields",
       {"-XMP-xmpMM:InstanceID=xmp.iid:7d0c5e2a-0002-4000-8000-00000000e002",
        "-XMP-xmpDM:Tracks=[{TrackName=Chapters,TrackType=Chapter,FrameRate=f25,Markers=["
        "{StartTime=0,Duration=100,Name=Anfang – 開始,Comment=fish & <chips>,Type=Chapter,"
        "Location=http://example.org/x?y=1&z=2,Target=frame7,CuePointType=Event,Speaker=Host,Probability=0.25,"
        "CuePointParams=[{Key=marker_guid,Value=9a8b7c6d-0000-4000-8000-000000000010},"
        "{Key=keywordExtQELv1_1f2e3d4c-0000-4000-8000-00000000beef,"
        "Value=|{\"name\":\"Harbour\"|,\"payload\":\"q\"|,\"color\":4278255360|,\"index\":1|}},"
        "{Key=free key,Value=free value}]},"
        "{StartTime=60f30000s1001,Duration=30f30000s1001,Name=Own rate,Type=Cue},"
        "{StartTime=254016000000f254016000000,Duration=maximum,Name=Ticks to the end,Type=Chapter},"
        "{StartTime=300,Duration=-50,Name=Backwards,Type=Chapter},"
        "{StartTime=400,Name=Web,Type=WebLink,Location=http://example.org/,Target=_self},"
        "{StartTime=450,Duration=20,Name=hi there,Type=Speech,Speaker=B,Probability=0.5}]}]"}},
      {"tracks-flattened",
       {"-XMP-xmpDM:TracksTrackName=Beats", "-XMP-xmpDM:TracksTrackType=Beat", "-XMP-xmpDM:TracksFrameRate=f44100",
        "-XMP-xmpDM:TracksMarkersStartTime=44100", "-XMP-xmpDM:TracksMarkersStartTime=132300",
        "-XMP-xmpDM:TracksMarkersDuration=88200", "-XMP-xmpDM:TracksMarkersDuration=44100",
        "-XMP-xmpDM:TracksMarkersName=One", "-XMP-xmpDM:TracksMarkersName=Two",
        "-XMP-xmpDM:TracksMarkersType=Beat", "-XMP-xmpDM:TracksMarkersType=Beat"}},
      {"ingredients-parts",
       {"-XMP-xmpMM:InstanceID=xmp.iid:7d0c5e2a-0004-4000-8000-00000000e004",
        "-XMP-xmpMM:Ingredients=["
        "{InstanceID=xmp.iid:7d0c5e2a-0004-4000-8000-0000000000a1,FromPart=time:0d200f25,ToPart=time:50f25d200f25,"
        "PartMapping=linear,MaskMarkers=None,FilePath=a.mov,LastModifyDate=2025:05:06 07:08:09Z},"
        "{InstanceID=xmp.iid:7d0c5e2a-0004-4000-8000-0000000000b2,FromPart=time:2002f30000s1001d4004f30000s1001,"
        "ToPart=time:0r8,PartMapping=linear-reversed,MaskMarkers=All,FilePath=b.mov},"
        "{InstanceID=xmp.iid:7d0c5e2a-0004-4000-8000-0000000000c3,FromPart=/content/audio/time:4000f80s20d1000f80s20,"
        "ToPart=/metadata/time:0f80s20d1000f80s20,PartMapping=linear,MaskMarkers=None},"
        "{InstanceID=xmp.iid:7d0c5e2a-0004-4000-8000-0000000000d4,FromPart=time:254016000000f254016000000dmaximum,"
        "ToPart=time:2,MaskMarkers=None}]"}},
      {"pantry-instance-tracks",
       {"-XMP-xmpMM:InstanceID=xmp.iid:7d0c5e2a-0005-4000-8000-00000000e005",
        "-XMP-xmpMM:Ingredients=[{InstanceID=xmp.iid:7d0c5e2a-0005-4000-8000-0000000000f1,"
        "FromPart=time:0d75f25,ToPart=time:25f25d75f25,PartMapping=linear,MaskMarkers=None,FilePath=src.mov}]",
        "-XMP-xmpMM:Pantry=[{InstanceID=xmp.iid:7d0c5e2a-0005-4000-8000-0000000000f1,"
        "DocumentID=xmp.did:7d0c5e2a-0005-4000-8000-0000000000f1,Tracks=[{TrackName=Marks,TrackType=Comment,"
        "FrameRate=f25,Markers=[{StartTime=5,Duration=10,Name=inside,Type=Comment,"
        "CuePointParams=[{Key=marker_guid,Value=3d4e5f60-0000-4000-8000-000000000020}]},"
        "{StartTime=90,Name=past the used part,Type=Comment}]}]}]"}},
      {"nested-pantry",
       {"-XMP-xmpMM:InstanceID=xmp.iid:7d0c5e2a-0006-4000-8000-000000000c00",
        "-XMP-xmpMM:Ingredients=[{InstanceID=xmp.iid:7d0c5e2a-0006-4000-8000-000000000a00,"
        "FromPart=time:0d150f25,ToPart=time:0d150f25,PartMapping=linear,MaskMarkers=None}]",
        "-XMP-xmpMM:Pantry=[{InstanceID=xmp.iid:7d0c5e2a-0006-4000-8000-000000000a00,Title=Outer clip,"
        "Tracks=[{TrackName=Outer,FrameRate=f25,Markers=[{StartTime=15,Duration=5,Name=O1}]}],"
        "Ingredients=[{InstanceID=xmp.iid:7d0c5e2a-0006-4000-8000-000000000b00,FromPart=time:0d2002f30000s1001,"
        "ToPart=time:50f25d75f25,PartMapping=linear,MaskMarkers=None}]},"
        "{InstanceID=xmp.iid:7d0c5e2a-0006-4000-8000-000000000b00,Title=Inner clip,"
        "Tracks=[{TrackName=Inner,FrameRate=f30000s1001,Markers=[{StartTime=2002,Duration=1001,Name=I1}]}]}]"}},
      {"composed-document",
       {"-XMP-xmpMM:InstanceID=xmp.iid:7d0c5e2a-0007-4000-8000-00000000e007",
        "-XMP-xmpMM:DocumentID=xmp.did:7d0c5e2a-0007-4000-8000-00000000d007", "-XMP-dc:Title=Assembled reel",
        "-XMP-dc:Title-fr=Bobine assemblée", "-XMP-xmp:CreateDate=2025:01:02 03:04:05+02:00",
        "-XMP-xmpDM:Tracks=[{TrackName=Reel markers,TrackType=Comment,FrameRate=f25,Markers=["
        "{StartTime=0,Duration=50,Name=Head,Type=Comment},{StartTime=300,Name=Middle,Type=Comment}]},"
        "{TrackName=Sub,TrackType=Cue,FrameRate=f30000s1001,Markers=[{StartTime=2002,Duration=2002,Name=Cue B,"
        "Type=Cue,CuePointType=Event,CuePointParams=[{Key=marker_guid,Value=4e5f6071-0000-4000-8000-000000000030}]}]}]",
        "-XMP-xmpMM:Ingredients=["
        "{InstanceID=xmp.iid:7d0c5e2a-0007-4000-8000-000000000111,FromPart=time:25f25d75f25,ToPart=time:0d75f25,"
        "PartMapping=linear,MaskMarkers=None,FilePath=first.mov},"
        "{InstanceID=xmp.iid:7d0c5e2a-0007-4000-8000-000000000222,FromPart=time:0d2002f30000s1001,"
        "ToPart=time:75f25d50f25,PartMapping=linear-reversed,MaskMarkers=All,FilePath=second.mov}]",
        "-XMP-xmpMM:Pantry=["
        "{InstanceID=xmp.iid:7d0c5e2a-0007-4000-8000-000000000111,Tracks=[{TrackName=First,TrackType=Comment,"
        "FrameRate=f25,Markers=[{StartTime=40,Duration=5,Name=kept,Type=Comment},{StartTime=5,Name=cut away,"
        "Type=Comment}]}]},"
        "{InstanceID=xmp.iid:7d0c5e2a-0007-4000-8000-000000000222,Tracks=[{TrackName=Second,TrackType=Cue,"
        "FrameRate=f30000s1001,Markers=[{StartTime=1001,Duration=1001,Name=hidden,Type=Cue}]}]}]"}},
      // A track with a rate only, one without markers, odd texts and times
      // (empty name, negative duration, "maximum" start, non-numbers), and
      // one without a rate.
      {"tracks-edge-cases",
       {"-XMP-xmpDM:Tracks=[{FrameRate=f1},{TrackName=No markers,TrackType=Cue,FrameRate=f24000s1001},"
        "{TrackName=Odd <&> \"q\",TrackType=Comment,FrameRate=f25,Markers=[{StartTime=7,Name=},"
        "{StartTime=12,Duration=-3,Name=neg,CuePointParams=["
        "{Key=keywordExtQELv1_6b1c2d3e-0000-4000-8000-00000000abcd,"
        "Value=|{\"name\":\"Sunset\"|,\"payload\":\"\"|,\"color\":4279312947|,\"index\":2|}},"
        "{Key=keywordExtQELv1,Value=no keyword: the prefix is incomplete},{Key=empty,Value=}]},"
        "{StartTime=maximum,Name=start maximum},{StartTime=abc,Duration=12xyz,Name=garbage numbers}]},"
        "{TrackName=No rate,TrackType=Comment,Markers=[{StartTime=3,Duration=1,Name=seconds}]}]"}},
  };
  return fixtures;
}

// The folder of this process's fixtures, removed when the process ends.
struct ExifToolFixtureFolder {
  // The process id keeps test programs that run at the same time out of each other's folders. This
  // initialiser runs before the constructor body, which needs the finished path.
  std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / ("qelchrono-exiftool-" + std::to_string(getpid()));
  // An existing folder is accepted. A real failure throws, since no error_code is passed, and the
  // exception reaches the test that made the first request.
  ExifToolFixtureFolder() { std::filesystem::create_directories(path); }
  // The error_code overload reports failure without an exception, which must not leave a
  // destructor. A folder that cannot be removed simply stays behind.
  ~ExifToolFixtureFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The fixture's file, written on first use into a folder of this process;
// empty when ExifTool is missing or refuses the tags.
inline std::string ExifToolFixturePath(const std::string& name) {
  // Created on the first call, even when ExifTool turns out to be missing. Returned paths stay
  // usable until static objects are destroyed, so do not keep them for use in later cleanup.
  static const ExifToolFixtureFolder folder;
  // Maps a fixture name to its path, with an empty path for a failed attempt. Nothing locks it, so
  // calls must not overlap between threads.
  static std::map<std::string, std::string> written;
  const auto known = written.find(name);
  // Failures are answered from here too, so a refused fixture costs one ExifTool run, not one per
  // test.
  if (known != written.end()) return known->second;
  std::string path;
  // Without the program the table is not searched, and `path` stays empty. A name that is not in
  // the table ends the same way.
  if (HaveExifTool()) {
    for (const ExifToolFixture& fixture : ExifToolFixtures()) {
      if (name != fixture.name) continue;
      const std::filesystem::path file = folder.path / (name + ".xmp");
      // A leftover is possible when an earlier process with the same id ended without cleanup.
      // Removing a file that does not exist is not an error.
      std::filesystem::remove(file);  // -o never overwrites
      // No input file is named, so ExifTool builds the sidecar from the tags alone. The fixed
      // toolkit text replaces the one ExifTool would write with its own version, so that this
      // field does not vary between installations.
      std::vector<std::string> args{"-q", "-o", file.string(), "-XMP-x:XMPToolkit=qelchrono test fixture"};
      args.insert(args.end(), fixture.tags.begin(), fixture.tags.end());
      // Success needs both a zero exit status and a regular file at the expected place; otherwise
      // the path stays empty.
      if (RunExifTool(args) && std::filesystem::is_regular_file(file)) path = file.string();
    }
  }
  // Stored after the attempt, whatever its outcome, so that the lookup at the top can answer the
  // next request.
  written[name] = path;
  return path;
}

}  // namespace qelchrono_test_support

// Skips the calling test, with one line, when ExifTool is not installed.
#define QELCHRONO_SKIP_WITHOUT_EXIFTOOL()                                                                \
  do {                                                                                                   \
    if (!qelchrono_test_support::HaveExifTool())                                                         \
      GTEST_SKIP() << "exiftool is not installed (scripts/install-deps installs it)";                    \
  } while (false)

#endif
