// Copying and comparing short texts a word at a time: every length a name
// or entry may have around the word sizes, at every offset.
#include "textio/byte_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qvsum {
namespace {

TEST(ByteWordsTest, CopiesEveryLengthExactly) {
  std::string source;
  for (int i = 0; i < 64; ++i) source += static_cast<char>('A' + i % 26);
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
      std::string target(64, '.');
      copyBytes(target.data() + offset, source.data() + 1, size);
      std::string expected(64, '.');
      std::memcpy(expected.data() + offset, source.data() + 1, size);
      EXPECT_EQ(target, expected) << size << " bytes at " << offset;
    }
  }
}

TEST(ByteWordsTest, TellsTextsApartByEveryByte) {
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string text(size, 'n');
    EXPECT_TRUE(sameBytes(text, std::string(size, 'n'))) << size;
    EXPECT_FALSE(sameBytes(text, text + "n")) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string other = text;
      other[at] = 'N';
      EXPECT_FALSE(sameBytes(text, other)) << size << " differing at " << at;
    }
  }
}

}  // namespace
}  // namespace qvsum
