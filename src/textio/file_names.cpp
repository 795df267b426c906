/*
 * Finds the existing file a name means when its letter case may differ, and recognises device
 * names by their first five characters. resolveFileName tries the name as given, then walks it
 * from the left, extending the resolved path by one component at a time and listing a directory
 * only where the exact spelling is not there. fileExists and reservedDevice share its helpers, so
 * names are folded alike throughout.
 */
#include "textio/file_names.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/paths.h"
#include "textio/os_errors.h"
#include "textio/upper_case.h"

namespace qvsum {
namespace {

bool sameFolded(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (toUpperCase(static_cast<unsigned char>(left[i])) !=
        toUpperCase(static_cast<unsigned char>(right[i]))) {
      return false;
    }
  }
  return true;
}

std::string join(const std::string& directory, std::string_view name) {
  // No separator is put before a first component, which would turn a relative path into one from
  // the root.
  if (directory.empty()) return std::string(name);
  std::string path = directory;
  if (!isPathSeparator(path.back())) path += pathSeparator();
  path += name;
  return path;
}

bool exists(Os& os, const std::string& path) {
  FileStatus status;
  // Only success counts, so a path whose status cannot be had for some other reason is also
  // treated as absent.
  return unlessInterrupted(os.pathStatus(path, status)) == 0;
}

}  // namespace

std::string resolveFileName(Os& os, std::string_view name) {
  std::string given(name);
  // The exact spelling wins, even where another entry differs from it only in case.
  if (given.empty() || exists(os, given)) return given;

  std::string resolved = isPathSeparator(given.front()) ? std::string(1, given.front()) : "";
  std::vector<std::string> entries;
  std::size_t start = 0;
  // Runs of separators and one at the end give empty components, which are skipped, so the rebuilt
  // path has single separators and none at its end.
  while (start <= given.size()) {
    std::size_t end = start;
    while (end < given.size() && !isPathSeparator(given[end])) ++end;
    std::string_view component(given.data() + start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string candidate = join(resolved, component);
    if (component == "." || component == ".." || exists(os, candidate)) {
      resolved = std::move(candidate);
      continue;
    }
    // The "." serves only for the listing; resolved stays empty, so the result gains no "./" in
    // front.
    std::string directory = resolved.empty() ? "." : resolved;
    const std::string* match = nullptr;
    if (unlessInterrupted(os.listDirectory(directory, entries)) == 0) {
      // Sorted so that the choice does not hang on the order of the listing: with "LOG" and "Log"
      // present, "log" reaches "LOG".
      std::sort(entries.begin(), entries.end());
      for (const std::string& entry : entries) {
        if (sameFolded(entry, component)) {
          match = &entry;
          break;
        }
      }
    }
    // A directory that cannot be listed also ends here. With "data/New/x.log", where "DATA" exists
    // but holds no such folder, start is 9 and the rest is taken from 9 - 3 - 1 = 5, giving
    // "DATA/New/x.log".
    if (match == nullptr) {
      // Nothing matches: the rest stays as given.
      resolved = join(resolved, std::string_view(given).substr(start - component.size() - 1));
      return resolved;
    }
    resolved = join(resolved, *match);
  }
  return resolved;
}

bool fileExists(Os& os, std::string_view name) {
  return !name.empty() && exists(os, resolveFileName(os, name));
}

ReservedDevice reservedDevice(std::string_view name) {
  struct Entry {
    std::string_view name;
    ReservedDevice device;
  };
  static constexpr std::array<Entry, 11> kDevices = {{
      {"KYBD:", ReservedDevice::Keyboard},
      {"NULL:", ReservedDevice::Output},
      {"SCRN:", ReservedDevice::Output},
      {"CONS:", ReservedDevice::Output},
      {"LPT1:", ReservedDevice::Output},
      {"LPT2:", ReservedDevice::Output},
      {"LPT3:", ReservedDevice::Output},
      {"COM1:", ReservedDevice::CommunicationPort},
      {"COM2:", ReservedDevice::CommunicationPort},
      {"COM3:", ReservedDevice::CommunicationPort},
      {"COM4:", ReservedDevice::CommunicationPort},
  }};
  // What follows the fifth character is not looked at: "lpt1:report" is still an output device.
  if (name.size() < 5) return ReservedDevice::None;
  for (const Entry& entry : kDevices) {
    if (sameFolded(name.substr(0, 5), entry.name)) return entry.device;
  }
  return ReservedDevice::None;
}

}  // namespace qvsum
