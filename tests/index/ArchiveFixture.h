#ifndef QELCHRONO_TESTS_INDEX_ARCHIVEFIXTURE_H
#define QELCHRONO_TESTS_INDEX_ARCHIVEFIXTURE_H

// Generated archives for the index's tests: sidecars with markers of every
// kind, compositions (the sample with its own markers replaced), media files
// of every container made by ffmpeg with a packet put in, a media file
// without XMP and two bad files; and what the tests compare: a dump of
// every table (through the sqlite3 or psql program), and the tool's runs.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <qelchrono/MarkerIO.h>
#include <qelcore/UTF.h>
#include <qelmedia/MediaFile.h>
#include <xmptoolkit/XMP.h>

#include "ToolRunner.h"

namespace index_test {

namespace fs = std::filesystem;
using cli_test::Lines;
using cli_test::ReadFile;
using cli_test::RunResult;
using cli_test::RunTool;
using cli_test::ShellQuote;
using cli_test::TempDir;
using cli_test::WriteFile;

constexpr std::int64_t kTicksPerFrame = 254016000000 / 25;

// Output of a shell command (standard error joined).
inline std::string Shell(const std::string& command, int* status = nullptr) {
  TempDir dir;
  const int raw = std::system(("sh -c " + ShellQuote(command) + " > " + ShellQuote((dir / "out").string()) + " 2>&1").c_str());
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
  return ReadFile(dir / "out");
}

inline bool Have(const std::string& program) {
  int status = 0;
  Shell("command -v " + program, &status);
  return status == 0;
}

// As root, commands that must meet file permissions run as nobody.
inline std::string Unprivileged() {
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups --" : "";
}

// The packet of a document with `count` markers of the four kinds; `base`
// (a packet) is the document to put them in, the sample composition say.
inline std::string MarkersPacket(int seed, int count, const std::string& base = "") {
  SXMPMeta meta;
  if (!base.empty()) meta.ParseFromBuffer(base.data(), static_cast<XMP_StringLen>(base.size()), 0);
  static const char* const kTypes[] = {"Chapter", "Comment", "Cue", "Speech"};
  std::vector<boost::shared_ptr<qelchrono::Marker>> markers;
  for (int i = 0; i < count; ++i) {
    auto marker = boost::make_shared<qelchrono::Marker>("m" + std::to_string(seed) + "-" + std::to_string(i));
    using qelcore::utility::UTF8to16;
    marker->SetName(UTF8to16("Scene " + std::to_string(seed) + "-" + std::to_string(i) + (i % 5 == 4 ? " ünïcode" : "")));
    marker->SetType(UTF8to16(kTypes[(seed + i) % 4]));
    marker->SetStartTime(qelmediatypes::TickTime(((seed * 7 + i * 13) % 400) * kTicksPerFrame));
    marker->SetDuration(qelmediatypes::TickTime((i % 3) * 12 * kTicksPerFrame));
    if (i % 2) marker->SetComment(UTF8to16("note, with \"quotes\" " + std::to_string(seed)));
    if (i % 4 == 1) marker->SetSpeaker(UTF8to16("Ana"));
    markers.push_back(marker);
  }
  qelchrono::WriteAllMarkers(markers, meta, 25, 1);
  std::string out;
  meta.SerializeToBuffer(&out, kXMP_UseCompactFormat);
  return out;
}

// Media files without XMP, one of each container, made by ffmpeg once.
inline const fs::path& MediaBases() {
  static const fs::path dir = [] {
    fs::path made = fs::temp_directory_path() / ("qelchrono-index-media-" + std::to_string(::getpid()));
    fs::create_directories(made);
    const std::string ff = "ffmpeg -nostdin -loglevel error -y ";
    const std::string video = "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 ";
    const std::string audio = "-f lavfi -i sine=frequency=440:duration=1 ";
    auto in = [&](const char* name) { return ShellQuote((made / name).string()); };
    Shell(ff + video + "-pix_fmt yuv420p " + in("clip.mp4"));
    Shell(ff + video + "-pix_fmt yuv420p " + in("clip.mov"));
    Shell(ff + video + "-c:v mjpeg " + in("clip.avi"));
    Shell(ff + audio + in("tone.wav"));
    Shell(ff + audio + in("tone.mp3"));
    Shell(ff + video + "-frames:v 1 " + in("still.jpg"));
    Shell(ff + video + "-frames:v 1 " + in("still.png"));
    return made;
  }();
  return dir;
}

inline std::vector<std::string> MediaBaseNames() {
  return {"clip.mp4", "clip.mov", "clip.avi", "tone.wav", "tone.mp3", "still.jpg", "still.png"};
}

// A copy of a media base with the packet put in.
inline void WriteMedia(const fs::path& target, const std::string& baseName, const std::string& packet) {
  fs::create_directories(target.parent_path());
  fs::copy_file(MediaBases() / baseName, target, fs::copy_options::overwrite_existing);
  if (!packet.empty()) qelmedia::WriteXmpPacket(target.string(), packet, target.string());
}

struct Archive {
  fs::path root;
  std::vector<std::string> sidecars, media, compositions;  // relative paths
};

// `sidecars` sidecars, `compositions` compositions and `mediaEach` media
// files of each container, in a few folders; and a media file without XMP,
// a malformed sidecar and a file without a packet.
inline Archive MakeArchive(const fs::path& root, int sidecars, int compositions, int mediaEach) {
  Archive archive{root, {}, {}, {}};
  const std::string sample = ReadFile(cli_test::SamplePath());
  for (int i = 0; i < sidecars; ++i) {
    const std::string name = "sidecars/" + std::to_string(i % 7) + "/s" + std::to_string(i) + ".xmp";
    fs::create_directories((root / name).parent_path());
    WriteFile(root / name, MarkersPacket(i, i % 6));
    archive.sidecars.push_back(name);
  }
  for (int i = 0; i < compositions; ++i) {
    const std::string name = "compositions/c" + std::to_string(i) + ".xmp";
    fs::create_directories((root / name).parent_path());
    WriteFile(root / name, MarkersPacket(1000 + i, 1 + i % 3, sample));
    archive.compositions.push_back(name);
  }
  const std::vector<std::string> bases = MediaBaseNames();
  for (int i = 0; i < mediaEach; ++i)
    for (const std::string& base : bases) {
      const std::string name = "media/" + std::to_string(i) + "-" + base;
      WriteMedia(root / name, base, i % 4 == 3 ? MarkersPacket(2000 + i, 2, sample) : MarkersPacket(3000 + i, 1 + i % 4));
      archive.media.push_back(name);
    }
  WriteMedia(root / "media/plain.wav", "tone.wav", "");
  fs::create_directories(root / "bad");
  WriteFile(root / "bad/broken.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");
  WriteFile(root / "bad/nopacket.mkv", "not a container and no packet");
  WriteFile(root / "notes.txt", "not an archive file: passed over");
  return archive;
}

// Every row of every table, without the ids (which differ between runs),
// one line each in a fixed order: the same text from SQLite and PostgreSQL.
inline std::string DumpQuery() {
  return "SELECT 'F', path, size, mtime_ns, inode, format, COALESCE(error, '') FROM files ORDER BY path;"
         "SELECT 'D', f.path, d.position, d.instance_id, d.title, d.pantry_path FROM documents d JOIN files f ON "
         "f.id = d.file_id ORDER BY f.path, d.position;"
         "SELECT 'T', f.path, t.document, t.position, t.name, t.type, COALESCE(CAST(t.rate_num AS TEXT), ''), "
         "COALESCE(CAST(t.rate_den AS TEXT), ''), t.marker_count FROM tracks t JOIN files f ON f.id = t.file_id "
         "ORDER BY f.path, t.document, t.position;"
         "SELECT 'M', f.path, m.position, m.track, m.marker_id, m.name, m.comment, m.type, m.start_time, m.duration, "
         "m.span_start, m.span_end, m.location, m.target, m.cue_point_type, m.speaker, m.probability, m.cue_points, "
         "m.track_name, m.track_type, m.track_rate, m.rate_num, m.rate_den, m.record_json, m.record_csv FROM markers "
         "m JOIN files f ON f.id = m.file_id ORDER BY f.path, m.position;"
         "SELECT 'I', f.path, g.position, g.instance_id, g.parent_instance_id, g.from_part, g.to_part, g.part_mapping, "
         "g.file_path, g.from_start, g.from_duration, g.to_start, g.to_duration, CASE WHEN g.masked THEN 1 ELSE 0 "
         "END FROM ingredients g JOIN files f ON f.id = g.file_id ORDER BY f.path, g.position;"
         "SELECT 'C', f.path, c.position, c.form, c.name, c.comment, c.marker_type, c.containing_instance_id, "
         "c.clipped_start, c.clipped_duration, c.span_start, c.span_end, c.rate_num, c.rate_den, c.record_json, "
         "c.record_csv FROM collected c JOIN files f ON f.id = c.file_id ORDER BY f.path, c.position;";
}

inline bool IsPostgres(const std::string& db) { return db.rfind("postgresql://", 0) == 0; }

// A query's rows, "|" between columns (sqlite3's list mode, psql -At).
inline std::string Query(const std::string& db, const std::string& sql) {
  if (IsPostgres(db)) return Shell("psql -X -q -At -d " + ShellQuote(db) + " -c " + ShellQuote(sql));
  return Shell("sqlite3 -batch " + ShellQuote(db) + " " + ShellQuote(sql));
}

inline std::string Dump(const std::string& db) { return Query(db, DumpQuery()); }

inline long Count(const std::string& db, const std::string& table) {
  const std::string text = Query(db, "SELECT count(*) FROM " + table);
  return text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ? -1 : std::stol(text);
}

// Starts the tool without waiting (standard output and error to files).
inline pid_t StartTool(const std::vector<std::string>& args, const fs::path& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv;
    std::string program = QELCHRONO_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

inline int WaitTool(pid_t pid) {
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// Waits until the index holds at least `files` files; false when the run
// ended first (its status in `status`).
inline bool WaitForFiles(const std::string& db, long files, pid_t pid, int* status) {
  for (int i = 0; i < 6000; ++i) {
    int raw = 0;
    if (::waitpid(pid, &raw, WNOHANG) == pid) {
      *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return false;
    }
    if (Count(db, "files") >= files) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The summary line of an index run.
inline std::string Summary(const RunResult& r) {
  const std::vector<std::string> lines = Lines(r.out);
  return lines.empty() ? "" : lines.back();
}

}  // namespace index_test

#endif
