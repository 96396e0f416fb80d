/*
 * Expands the FILE arguments into a flat list and runs a piece of work on each entry, printing the
 * results in list order. Workers claim files through an atomic counter and store each outcome in
 * the slot of that file, under one mutex. The calling thread walks the slots in order, waits for
 * the next one and is the only one that prints, so the emit function needs no lock. A failure
 * inside the work becomes a line of text in its slot, while a failure of the output stops the run
 * and is rethrown once the threads have ended.
 */
#include "commands/ArchiveRun.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <qelchrono/ArchiveIndex.h>
#include <xmptoolkit/XMP.h>

#include "app/ToolError.h"

namespace qelchrono::tool {
namespace {

namespace fs = std::filesystem;

void AddDirectory(const fs::path& root, std::vector<std::string>& files) {
  std::vector<std::string> found;
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  if (error) throw InputError(root.string() + ": cannot read the directory: " + error.message());
  // A failed increment turns the iterator into the end iterator, so the loop stops and the check
  // after it reports the error. Errors left by the type queries below are overwritten by the next
  // increment.
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] == '.') {
      // Skipping the entry alone would still descend into a hidden directory.
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(error) && IsArchiveFile(name)) found.push_back(it->path().string());
  }
  if (error) throw InputError(root.string() + ": cannot read the directory: " + error.message());
  // Directory order is unspecified. Sorting `found` and not `files` keeps the arguments in the
  // order typed.
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
}

// One line per failed file: the tool's own errors name their file already.
std::string FailureLine(const std::string& file) {
  // Rethrows the exception being handled, so this may be called only inside a catch block;
  // elsewhere the bare throw would terminate the process.
  try {
    throw;
  } catch (const ToolError& e) {
    return e.what();
  } catch (const XMP_Error& e) {
    return file + ": " + e.GetErrMsg() + " (XMP_Error " + std::to_string(e.GetID()) + ")";
  } catch (const std::bad_alloc&) {
    return file + ": out of memory";
  } catch (const std::exception& e) {
    return file + ": " + e.what();
  } catch (...) {
    return file + ": unexpected error";
  }
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// What one file gave: either `text` or `failure`. In a threaded run the mutex guards it, and
// `done` tells the printing thread that it is filled.
struct Slot {
  bool done = false;
  std::string text;
  std::optional<std::string> failure;
  std::exception_ptr error;
};

}  // namespace

bool IsArchiveFile(const std::string& path) { return ArchiveIndex::IsArchiveFileName(path); }

ArchiveInputs ExpandInputs(const std::vector<std::string>& arguments) {
  ArchiveInputs inputs;
  if (arguments.empty()) throw UsageError("FILE is required (files, directories or -)");
  inputs.many = arguments.size() > 1;
  int stdinCount = 0;
  for (const std::string& argument : arguments) {
    std::error_code error;
    // The error code is ignored: a path that does not exist counts as a file here, and its failure
    // shows when the work runs on it.
    if (argument != "-" && fs::is_directory(argument, error)) {
      // Set even if the directory holds a single file, so the form of the output does not depend
      // on how many were found.
      inputs.many = true;
      const std::size_t before = inputs.files.size();
      AddDirectory(argument, inputs.files);
      if (inputs.files.size() == before)
        throw UsageError(argument + ": no sidecar or media file in this directory");
      continue;
    }
    if (argument == "-" && ++stdinCount > 1) throw UsageError("standard input (-) can be read only once");
    inputs.files.push_back(argument);
  }
  return inputs;
}

unsigned JobCount(unsigned requested) {
  if (requested > 0) return requested;
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

void RunOverFiles(const ArchiveInputs& inputs, unsigned jobs, const FileWork& work, const TextEmit& emit) {
  const std::vector<std::string>& files = inputs.files;
  if (!inputs.many && files.size() == 1) {
    TextSink out(emit);
    work(files.front(), out);
    out.Flush();
    return;
  }
  auto run = [&](std::size_t i) {
    Slot result;
    try {
      // This sink has no emit function and keeps the text. If `work` throws halfway, the partial
      // text is dropped with it.
      TextSink out;
      work(files[i], out);
      result.text = out.Take();
    } catch (...) {
      result.failure = FailureLine(files[i]);
    }
    result.done = true;
    return result;
  };

  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  const auto began = std::chrono::steady_clock::now();
  bool progressShown = false;
  auto showProgress = [&](std::size_t done) {
    if (terminal && std::chrono::steady_clock::now() - began > std::chrono::seconds(1)) {
      std::fprintf(stderr, "\rqelchrono: %zu of %zu files", done, files.size());
      std::fflush(stderr);
      progressShown = true;
    }
  };
  std::size_t failed = 0;
  std::exception_ptr emitError;
  // Prints one file's result; false when the output failed (the run ends).
  auto deliver = [&](const Slot& slot) {
    if (slot.failure) {
      ++failed;
      if (progressShown) std::fputs("\r\033[K", stderr);
      // Pushes out the text of earlier files first, so the error line appears after it on a
      // terminal.
      std::fflush(stdout);
      std::fprintf(stderr, "qelchrono: %s\n", OneLine(*slot.failure).c_str());
      return true;
    }
    try {
      emit(slot.text);
    } catch (...) {
      emitError = std::current_exception();
      return false;
    }
    return true;
  };

  // No more threads than files: -j 16 over 3 files starts 3.
  const unsigned threadCount = std::min<std::size_t>(std::max(1u, jobs), files.size());
  if (threadCount == 1) {
    // One job: the files are read here, one after the other, without
    // handing each result across threads.
    for (std::size_t i = 0; i < files.size(); ++i) {
      showProgress(i);
      if (!deliver(run(i))) break;
    }
  } else {
    // Sized once before the threads start, so no slot moves while workers write to others.
    std::vector<Slot> slots(files.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
      for (std::size_t i = next++; i < files.size(); i = next++) {
        Slot result = run(i);
        std::lock_guard<std::mutex> lock(mutex);
        slots[i] = std::move(result);
        ready.notify_one();
      }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) threads.emplace_back(worker);
    for (std::size_t i = 0; i < files.size(); ++i) {
      Slot slot;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // A wake-up may be for a later file, hence the loop. The 250 ms limit keeps the progress
        // line moving while one file takes long.
        while (!slots[i].done) {
          ready.wait_for(lock, std::chrono::milliseconds(250));
          showProgress(i);
        }
        // Taken out under the lock but printed after it is released, so slow output does not hold
        // up the workers.
        slot = std::move(slots[i]);
        slots[i].done = true;  // the moved-from slot stays marked
      }
      if (!deliver(slot)) {
        // An output error ends the run: the threads take no further file.
        next = files.size();
        break;
      }
    }
    // Workers finish the file they are on. The join must come before any throw below, as
    // destroying a joinable thread terminates the process.
    for (std::thread& thread : threads) thread.join();
  }
  if (progressShown) std::fputs("\r\033[K", stderr);
  if (emitError) std::rethrow_exception(emitError);
  if (failed)
    throw InputError(std::to_string(failed) + " of " + std::to_string(files.size()) + " files failed");
}

}  // namespace qelchrono::tool
