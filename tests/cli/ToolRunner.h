#ifndef QELCHRONO_TESTS_CLI_TOOLRUNNER_H
#define QELCHRONO_TESTS_CLI_TOOLRUNNER_H

// Runs the built qelchrono program with arguments (and optional standard
// input) and captures what it printed and its exit status.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace cli_test {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "qelchrono-cli-XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    m_path = ::mkdtemp(buf.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& Path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// `prefix` is put before the program in the shell command (e.g. "ulimit -f 4;").
inline RunResult RunTool(const std::vector<std::string>& args, const std::string& stdinText = "",
                         const std::string& prefix = "") {
  TempDir dir;
  std::string cmd = prefix + " " + ShellQuote(QELCHRONO_CLI);
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  WriteFile(dir / "in", stdinText);
  cmd += " < " + ShellQuote((dir / "in").string()) + " > " + ShellQuote((dir / "out").string()) + " 2> " +
         ShellQuote((dir / "err").string());
  int raw = std::system(("sh -c " + ShellQuote(cmd)).c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = ReadFile(dir / "out");
  r.err = ReadFile(dir / "err");
  return r;
}

// Why the tool cannot be run through `prefix` (another user, by setpriv),
// or "" when it can: a build tree below a folder closed to others (a 0700
// home folder, a mktemp folder) cannot be reached by another user.
inline std::string CannotRunAs(const std::string& prefix) {
  if (prefix.empty() || RunTool({"--version"}, "", prefix).status == 0) return "";
  return "the tool cannot be run as another user (" + prefix +
         "): a folder on the build tree's path is closed to others";
}

inline std::string SamplePath() { return std::string(QELCHRONO_SOURCE_DIR) + "/samples/sequence.xmp"; }

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace cli_test

#endif
