#include <qelchrono/ArchiveIndex.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

#include <utf8.h>

#include <qelchrono/CollectedRecordJSON.h>
#include <qelchrono/MarkerList.h>

#include "index/ArchiveWalk.h"
#include "index/FileReader.h"
#include "index/IndexStore.h"
#include "index/RecordText.h"
#include "index/Schema.h"

namespace qelchrono {
namespace {

using index::FileRows;
using index::FileStamp;

// A batch is committed when it holds this many files or rows, or when the
// oldest of its files waited this long.
constexpr std::size_t kBatchFiles = 500;
constexpr std::size_t kBatchRows = 50000;
constexpr auto kBatchWait = std::chrono::milliseconds(500);

struct ReadJob {
  std::string path;
  FileStamp stamp;
  bool known = false;  // the index holds the file already
};

struct ReadResult {
  std::optional<FileRows> rows;  // none: the file vanished
  bool known = false;
  std::string path;
};

// Reader threads hand their results to the writer through this queue; it
// holds a bounded number, so that readers faster than the database wait.
// The writer takes everything there is at once, and each side wakes the
// other only when it may be waiting.
class ResultQueue {
 public:
  explicit ResultQueue(std::size_t capacity) : m_capacity(capacity) {}
  // False when the run was stopped.
  bool Push(ReadResult result) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_notFull.wait(lock, [&] { return m_stopped || m_items.size() < m_capacity; });
    if (m_stopped) return false;
    m_items.push_back(std::move(result));
    if (m_items.size() == 1) m_notEmpty.notify_one();
    return true;
  }
  // Waits up to `wait`; empty when nothing came.
  std::deque<ReadResult> PopAll(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(m_mutex);
    std::deque<ReadResult> taken;
    if (!m_notEmpty.wait_for(lock, wait, [&] { return !m_items.empty(); })) return taken;
    const bool wasFull = m_items.size() >= m_capacity;
    taken.swap(m_items);
    if (wasFull) m_notFull.notify_all();
    return taken;
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_notFull.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_notFull, m_notEmpty;
  std::deque<ReadResult> m_items;
  std::size_t m_capacity;
  bool m_stopped = false;
};

std::size_t RowCount(const FileRows& rows) {
  return 1 + rows.documents.size() + rows.tracks.size() + rows.markers.size() + rows.ingredients.size() +
         rows.collected.size();
}

}  // namespace

int ArchiveIndex::SchemaVersion() { return index::kSchemaVersion; }

std::vector<std::string> ArchiveIndex::ArchiveFiles(const std::vector<std::string>& paths,
                                                    std::vector<IndexFailure>* failures) {
  index::ArchiveWalk walk = index::WalkArchive(paths);
  if (failures) *failures = walk.failures;
  std::vector<std::string> files;
  std::unordered_set<std::string> seen;
  for (std::string& file : walk.files)
    if (seen.insert(file).second) files.push_back(std::move(file));
  return files;
}

IndexSummary ArchiveIndex::Index(const IndexRequest& request) {
  if (request.database.empty()) throw ArchiveIndexError("no database given (a SQLite file or postgresql://...)");
  index::ArchiveWalk walk = index::WalkArchive(request.paths);
  std::unique_ptr<index::IndexStore> store = index::OpenStore(request.database, true, request.lockWaitSeconds);
  const std::map<std::string, index::StoredFile> stored = store->FilesUnder(walk.roots);

  IndexSummary summary;
  auto failed = [&](const IndexFailure& failure) {
    ++summary.failed;
    summary.failures.push_back(failure);
    if (request.failure) request.failure(failure);
  };
  for (const IndexFailure& failure : walk.failures) failed(failure);

  // What changed, by the files' stamps.
  std::vector<ReadJob> jobs;
  std::vector<FileRows> unreadable;  // stat failed: recorded with the error straight away
  std::set<std::string> seen;
  for (const std::string& path : walk.files) {
    if (!seen.insert(path).second) continue;
    // Paths are texts in the index (PostgreSQL refuses other bytes); a name
    // that is not UTF-8 is reported, and left out of the index.
    if (!utf8::is_valid(path.begin(), path.end())) {
      seen.erase(path);
      failed({path, path + ": the path is not valid UTF-8 (rename the file to index it)"});
      continue;
    }
    std::string error;
    const std::optional<FileStamp> stamp = index::StampOf(path, &error);
    if (!stamp) {
      seen.erase(path);  // gone (or a dangling link): removed below when indexed
      continue;
    }
    const auto it = stored.find(path);
    const bool known = it != stored.end();
    if (!error.empty()) {
      FileRows rows;
      rows.path = path;
      rows.stamp = *stamp;
      rows.format = "unknown";
      rows.error = error;
      unreadable.push_back(std::move(rows));
      continue;
    }
    // A file that failed before is read again: what made it fail (its
    // permissions, say) may have changed without its stamp.
    if (known && !it->second.failed && it->second.stamp == *stamp) {
      ++summary.unchanged;
      continue;
    }
    jobs.push_back({path, *stamp, known});
  }

  const std::size_t total = seen.size();
  std::size_t done = summary.unchanged;
  auto progress = [&] {
    if (request.progress) request.progress(IndexProgress{done, total});
  };
  std::vector<FileRows> batch;
  std::vector<bool> batchKnown;
  auto commit = [&] {
    if (batch.empty()) return;
    // Told apart before the write: a store may put the batch in an order of
    // its own (PostgreSQL writes in path order), which batchKnown does not
    // follow.
    std::size_t changed = 0, added = 0;
    std::vector<IndexFailure> failures;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (!batch[i].error.empty()) failures.push_back({batch[i].path, batch[i].error});
      else if (batchKnown[i]) ++changed;
      else ++added;
    }
    store->Write(batch);
    for (const IndexFailure& failure : failures) failed(failure);
    summary.changed += changed;
    summary.added += added;
    done += batch.size();
    batch.clear();
    batchKnown.clear();
    progress();
  };
  for (FileRows& rows : unreadable) {
    batchKnown.push_back(stored.count(rows.path) > 0);
    batch.push_back(std::move(rows));
  }
  commit();

  std::vector<std::string> vanished;
  if (!jobs.empty()) {
    const unsigned threadCount = static_cast<unsigned>(std::min<std::size_t>(
        jobs.size(), request.jobs > 0 ? request.jobs : std::max(1u, std::thread::hardware_concurrency())));
    // A few results a reader ahead of the writer: a file's rows can be large.
    ResultQueue queue(16 * static_cast<std::size_t>(threadCount));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<unsigned> running{threadCount};
    auto reader = [&] {
      for (std::size_t i = next++; i < jobs.size() && !stop; i = next++) {
        ReadResult result;
        result.path = jobs[i].path;
        result.known = jobs[i].known;
        result.rows = index::ReadArchiveFile(jobs[i].path, jobs[i].stamp);
        if (!queue.Push(std::move(result))) break;
      }
      --running;
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) threads.emplace_back(reader);
    auto finish = [&] {
      stop = true;
      queue.Stop();
      for (std::thread& thread : threads) thread.join();
    };
    try {
      std::size_t received = 0, rowsInBatch = 0;
      auto batchStarted = std::chrono::steady_clock::now();
      while (received < jobs.size()) {
        std::deque<ReadResult> results = queue.PopAll(std::chrono::milliseconds(100));
        if (results.empty() && running == 0) {
          // Every reader ended: what they pushed before is there now.
          results = queue.PopAll(std::chrono::milliseconds(0));
          if (results.empty()) break;  // only when a reader was stopped
        }
        for (ReadResult& result : results) {
          ++received;
          if (!result.rows) {
            if (result.known) vanished.push_back(result.path);
            seen.erase(result.path);
            ++done;
            continue;
          }
          if (batch.empty()) batchStarted = std::chrono::steady_clock::now();
          rowsInBatch += RowCount(*result.rows);
          batchKnown.push_back(result.known);
          batch.push_back(std::move(*result.rows));
          if (batch.size() >= kBatchFiles || rowsInBatch >= kBatchRows) {
            commit();
            rowsInBatch = 0;
          }
        }
        if (!batch.empty() && std::chrono::steady_clock::now() - batchStarted >= kBatchWait) {
          commit();
          rowsInBatch = 0;
        }
      }
      commit();
    } catch (...) {
      finish();
      throw;
    }
    finish();
  }

  // Files the index holds below the paths that are gone now; what lies
  // below a directory that could not be read is kept.
  std::vector<std::string> removed = vanished;
  for (const auto& [path, file] : stored) {
    if (seen.count(path) || std::find(vanished.begin(), vanished.end(), path) != vanished.end()) continue;
    bool hidden = false;
    for (const std::string& dir : walk.unreadable) hidden |= index::IsUnder(path, dir);
    if (!hidden) removed.push_back(path);
  }
  if (!removed.empty()) store->Remove(removed);
  summary.removed = removed.size();
  progress();
  return summary;
}

std::vector<SearchHit> ArchiveIndex::Search(const SearchRequest& request) {
  if (request.database.empty()) throw ArchiveIndexError("no database given (a SQLite file or postgresql://...)");
  return index::OpenStore(request.database, false)->Search(request);
}

std::string ArchiveIndex::CsvHeader(bool collected) {
  if (!collected) {
    std::string header = MarkersCsvHeader(true);
    while (!header.empty() && header.back() == '\n') header.pop_back();
    return header;
  }
  std::string out;
  for (const std::string& key : CollectedRecordJSON::Keys(true)) {
    if (!out.empty()) out += ',';
    out += key;
  }
  return out;
}

}  // namespace qelchrono
