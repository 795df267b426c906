// The files a run leaves in its folder, read at once, and waiting for a
// file of the folder to reach a size.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace qvsum::testing {

// Name -> contents of every regular file in `folder`.
std::map<std::string, std::string> folderFiles(const std::string& folder);

// Polls until `path` holds exactly `size` bytes; false after `limit`.
bool waitForSize(const std::string& path, std::uint64_t size, std::chrono::milliseconds limit);

}  // namespace qvsum::testing
