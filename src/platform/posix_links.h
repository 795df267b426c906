// Reading one symbolic link without following it: whether a name is a
// link, whose it is and where it leads, for opens that go through the
// user's own links only.
#pragma once

#include <sys/types.h>

#include <string>

namespace qvsum {

// The system's own bound on a chain of links (MAXSYMLINKS on Linux).
inline constexpr int kMostLinksFollowed = 40;

struct LinkRead {
  bool isLink = false;  // else what stands under the name is no link (any longer)
  uid_t owner = 0;
  std::string target;  // as written in the link
};

// What stands under `name` now, without following it: 0 or a failure (the
// negative errno). With O_PATH the owner and the target are read from one
// opened link, so they belong together whatever is swapped in meanwhile.
int readLink(const std::string& name, LinkRead& link);

// The same by name alone, for systems without O_PATH: the link is looked at
// before and after its target is read, and taken only when it is the same
// link, unchanged, both times. Moving a link changes its change time, so
// the one window left is the user's link moved away and back again within
// one tick of the file system's clock between those looks.
int readLinkByName(const std::string& name, LinkRead& link);

// The name a link's target stands for: a relative target is taken from the
// folder of the link.
std::string linkTarget(const std::string& linkName, const std::string& target);

// Whether an open with O_NOFOLLOW that gave `result` met a link (ELOOP on
// Linux, other codes elsewhere).
bool mayBeLink(long long result);

}  // namespace qvsum
