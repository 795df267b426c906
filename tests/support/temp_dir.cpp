/*
 * Gives tests a folder of their own, a way to stand in it, and whole-file helpers on the real file
 * system. The constructors throw when the folder cannot be made or entered, while the destructors
 * drop errors, since an exception leaving them would end the process.
 */
#include "support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace qvsum::testing {

#ifdef _WIN32
// Windows has no mkdtemp: names are tried until one is new.
TempDir::TempDir() {
  std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("qvsum-test-" + std::to_string(random()));
    // False means the name is taken and another is tried; other failures throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}
#else
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so afterwards the
  // pattern is the folder's path.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qvsum-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& path) {
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  // An empty file sets failbit on `content`, but str() still returns an empty string.
  content << in.rdbuf();
  return content.str();
}

bool fileExists(const std::string& path) {
  std::error_code ignored;
  // Looks at the link itself, so a dangling symbolic link exists too.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

bool makeFolder(const std::string& path) {
  std::error_code failure;
  // Also false when the folder is already there.
  return std::filesystem::create_directory(path, failure);
}

}  // namespace qvsum::testing
