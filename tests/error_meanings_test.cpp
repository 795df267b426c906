// Each error number the program can end with has its meaning for the line
// on the standard error.
#include "textio/error_meanings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "platform/failures.h"
#include "base/error_numbers.h"

namespace qvsum {
namespace {

TEST(ErrorMeaningsTest, EveryNumberHasAFewLowerCaseWordsOfItsOwn) {
  std::set<std::string_view> seen;
  for (int number : error::kAllErrorNumbers) {
    std::string_view meaning = errorMeaning(number);
    EXPECT_FALSE(meaning.empty()) << number;
    EXPECT_TRUE(std::none_of(meaning.begin(), meaning.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        << number << ": " << meaning;
    EXPECT_LE(std::count(meaning.begin(), meaning.end(), ' '), 4) << number << ": " << meaning;
    EXPECT_TRUE(seen.insert(meaning).second) << number << " shares \"" << meaning << "\"";
  }
  for (int unknown : {0, 1, 56, 255}) EXPECT_EQ(errorMeaning(unknown), "") << unknown;
}

// Whatever the system answers, the number it maps to is one the table
// explains.
TEST(ErrorMeaningsTest, EveryRefusalOfTheSystemMapsToANumberWithAMeaning) {
  for (std::int64_t code = 1; code < 4096; ++code) {
    int number = errorNumberForFailure(-code);
    EXPECT_NE(std::find(error::kAllErrorNumbers.begin(), error::kAllErrorNumbers.end(), number),
              error::kAllErrorNumbers.end())
        << "system code " << code << " gives " << number;
  }
}

}  // namespace
}  // namespace qvsum
