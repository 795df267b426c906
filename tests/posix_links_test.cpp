// Reading one link without following it, both ways: through the opened
// link (O_PATH) and by name alone (systems without O_PATH). Both tell a
// link from what is no link, and give its owner and its target unchanged.
#include "platform/posix_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::TempDir;

TEST(ReadLink, TellsLinksOwnersAndTargetsBothWays) {
  TempDir folder;
  testing::writeFile(folder.file("file"), "x");
  const std::string longTarget(1000, 'a');  // more than a first guess at its length
  ASSERT_EQ(symlink("../elsewhere/target", folder.file("relative").c_str()), 0);
  ASSERT_EQ(symlink(longTarget.c_str(), folder.file("long").c_str()), 0);
  ASSERT_EQ(symlink("missing", folder.file("dangling").c_str()), 0);
  struct Case {
    const char* name;
    int result;
    bool isLink;
    std::string target;
  };
  const Case cases[] = {
      {"file", 0, false, ""},
      {"relative", 0, true, "../elsewhere/target"},
      {"long", 0, true, longTarget},
      {"dangling", 0, true, "missing"},
      {"absent", -ENOENT, false, ""},
  };
  for (auto read : {&readLink, &readLinkByName}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (read == &readLink ? " opened" : " by name"));
      LinkRead link;
      ASSERT_EQ(read(folder.file(c.name), link), c.result);
      if (c.result != 0) continue;
      EXPECT_EQ(link.isLink, c.isLink);
      if (!c.isLink) continue;
      EXPECT_EQ(link.owner, geteuid());
      EXPECT_EQ(link.target, c.target);
    }
  }
}

}  // namespace
}  // namespace qvsum
