// Help as Windows programs give it: "/?" asks for it, and the usage does not
// send the reader to manual pages Windows does not have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/port.h"
#include "run/command_options.h"
#include "support/temp_dir.h"
#include "support/native_os.h"

namespace qvsum {
namespace {

using testing::WorkingFolder;

TEST(Win32Help, SlashQuestionMarkAloneAsksForTheUsage) {
  WorkingFolder folder;
  testing::NativeOs os;
  struct Case {
    const char* tail;
    CommandRequest request;
  };
  for (const Case& c : std::vector<Case>{
           {"/?", CommandRequest::Help},
           {"   /?", CommandRequest::Help},
           {"/? tosser.log", CommandRequest::Run},
           {"-?", CommandRequest::Run},
           {"/h", CommandRequest::Run},
           {"--help", CommandRequest::Help},
       }) {
    EXPECT_EQ(commandRequestFrom(c.tail, os), c.request) << c.tail;
  }
}

TEST(Win32Help, TheUsageSaysWhereMoreIsOnWindows) {
  std::string usage(usageText());
  EXPECT_EQ(usage.find("man "), std::string::npos) << usage;
  EXPECT_NE(usage.find("/?"), std::string::npos) << usage;
  EXPECT_NE(usage.find("README.txt"), std::string::npos) << usage;
  EXPECT_TRUE(usage.ends_with("\n"));
}

}  // namespace
}  // namespace qvsum
