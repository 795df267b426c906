/*
 * Takes a folder's regular files into memory by name, leaving out subfolders, and polls a file
 * until its size is the one awaited.
 */
#include "support/folder_files.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "support/temp_dir.h"

namespace qvsum::testing {

std::map<std::string, std::string> folderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path().string());
  }
  return files;
}

bool waitForSize(const std::string& path, std::uint64_t size, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::error_code missing;
    // A file not there yet sets the error code instead of throwing, and so counts as still
    // waiting. The size is tested before the deadline, so even a zero limit gets one look.
    if (std::filesystem::file_size(path, missing) == size && !missing) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace qvsum::testing
