// The failure's line for the standard error, made without allocating.
#include "textio/fatal_error.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error_numbers.h"

namespace qvsum {
namespace {

// Goes through a real throw and returns a copy, since the exception object is gone once the
// handler is left. An empty `file` selects the call without a name.
FatalError caught(int errorNumber, Location location, std::string_view file) {
  try {
    if (file.empty()) fatalError(errorNumber, location);
    fatalError(errorNumber, location, file);
  } catch (const FatalError& failure) {
    return failure;
  }
  // Reached only if fatalError returns instead of throwing.
  return {};
}

TEST(FatalErrorLineTest, TheReportThenTheFileWhereThereIsOneThenTheCause) {
  struct Case {
    int errorNumber;
    Location location;
    const char* file;
    const char* line;
  };
  // A part that is missing takes its colon with it: error 7 has no file, and 200 has neither file
  // nor meaning, so its line ends after the location. COM1: keeps its own colon, which doubles the
  // one that follows.
  for (Case c : {Case{error::kFileNotFound, Location::LogOpen, "QUORVEX.LOG",
                      "qvsum: Error 53 at pgm-ctr: 201: QUORVEX.LOG: file not found\n"},
                 Case{error::kOutOfMemory, Location::RunOutOfMemory, "", "qvsum: Error 7 at pgm-ctr: 105: out of memory\n"},
                 Case{error::kDeviceTimeout, Location::LogOpen, "COM1:",
                      "qvsum: Error 244 at pgm-ctr: 201: COM1:: device timeout\n"},
                 Case{200, Location::ProgressField, "", "qvsum: Error 200 at pgm-ctr: 121\n"}}) {
    EXPECT_EQ(FatalErrorLine(caught(c.errorNumber, c.location, c.file)).text(), c.line);
  }
}

// The name is the caller's, who is gone when the line is made; one longer
// than the room keeps its start.
TEST(FatalErrorLineTest, CarriesACopyOfTheNameCutWhereItIsTooLong) {
  std::string name = "LOGS/TOSSER.LOG";
  FatalError failure = caught(error::kPathNotFound, Location::LogOpen, name);
  // The new text has the same length and overwrites the old in place, so a failure that only
  // pointed at the name would show x's.
  name.assign(name.size(), 'x');
  EXPECT_EQ(FatalErrorLine(failure).text(), "qvsum: Error 76 at pgm-ctr: 201: LOGS/TOSSER.LOG: path not found\n");

  std::string longName(3 * FailedFileName::kRoom, 'N');
  std::string line(FatalErrorLine(caught(error::kPathNotFound, Location::LogOpen, longName)).text());
  // The three dots count towards the room: kRoom - 3 characters are kept, so name and dots
  // together fill exactly kRoom.
  EXPECT_EQ(line, "qvsum: Error 76 at pgm-ctr: 201: " + longName.substr(0, FailedFileName::kRoom - 3) +
                      "...: path not found\n");
}

}  // namespace
}  // namespace qvsum
