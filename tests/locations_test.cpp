// Location numbers tell a user's report of a failure apart: each is its own,
// above zero, and the list the check runs over holds every one of them.
#include "base/locations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace qvsum {
namespace {

TEST(LocationsTest, EveryLocationIsAboveZeroAndUnique) {
  std::set<std::uint32_t> seen;
  for (Location location : kAllLocations) {
    auto number = static_cast<std::uint32_t>(location);
    EXPECT_GT(number, 0u);
    EXPECT_TRUE(seen.insert(number).second) << "location " << number << " used twice";
  }
}

// A location added to the enum but not to the list would escape the check
// above: compare the list with the numbers the header declares.
TEST(LocationsTest, TheListHoldsEveryDeclaredLocation) {
  std::ifstream header(QVSUM_SOURCE_DIR "/src/base/locations.h");
  ASSERT_TRUE(header) << "header not found";
  std::stringstream text;
  text << header.rdbuf();
  std::string source = text.str();
  std::size_t begin = source.find("enum class Location");
  std::size_t end = source.find("};", begin);
  ASSERT_NE(begin, std::string::npos);
  std::string body = source.substr(begin, end - begin);

  std::multiset<std::uint32_t> declared;
  std::regex enumerator(R"((\w+)\s*=\s*(\d+)\s*,)");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), enumerator);
       it != std::sregex_iterator(); ++it) {
    declared.insert(static_cast<std::uint32_t>(std::stoul((*it)[2].str())));
  }
  std::multiset<std::uint32_t> listed;
  for (Location location : kAllLocations) listed.insert(static_cast<std::uint32_t>(location));
  EXPECT_FALSE(declared.empty());
  EXPECT_EQ(declared, listed);
}

}  // namespace
}  // namespace qvsum
