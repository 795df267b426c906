// Temporary folders on the real file system, and small file helpers.
#pragma once

#include <string>
#include <string_view>

namespace qvsum::testing {

class TempDir {
 public:
  TempDir();   // a new empty folder under $TMPDIR or /tmp
  ~TempDir();  // removes it with everything in it
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Makes a folder the current one for as long as it lives (the program works
// in the current folder).
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& path);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string previous_;
};

// A new empty folder, the current one for as long as it lives: what a test
// of the program's files stands in.
class WorkingFolder {
 public:
  WorkingFolder() : current_(folder_.path()) {}

  const std::string& path() const { return folder_.path(); }
  std::string file(std::string_view name) const { return folder_.file(name); }

 private:
  TempDir folder_;
  ScopedWorkingDirectory current_;
};

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// A new folder; false when it cannot be made.
bool makeFolder(const std::string& path);

}  // namespace qvsum::testing
