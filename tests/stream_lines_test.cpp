// Lines from a stream (a pipe, a terminal, the standard input): a batch holds
// what the stream gives at once, so a fast one fills whole batches, a slow
// one's lines go out as they come, and a line still waiting for its end
// lets the lines before it out with an empty batch before the wait.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/port.h"
#include "support/fatal_capture.h"
#include "support/forwarding_os.h"
#include "support/temp_dir.h"
#include "support/native_os.h"
#include "base/error_numbers.h"
#include "textio/line_source.h"

namespace qvsum {
namespace {

using namespace std::chrono_literals;

constexpr Location kAtStart = Location::LogAtEnd;
constexpr Location kInLine = Location::LogReadLine;

std::vector<std::string> linesOf(const LineBatch& batch) {
  std::vector<std::string> lines;
  LineCursor cursor(batch);
  for (std::string_view line : cursor) lines.emplace_back(line);
  return lines;
}

// A pipe whose writing end the test holds; if a read that should not wait
// does, the rest of the text comes after a while, so the test fails rather
// than hangs.
class HeldPipe {
 public:
  HeldPipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    reader = fds[0];
    writer_ = fds[1];
  }
  ~HeldPipe() {
    finish("");
    if (rescue_.joinable()) rescue_.join();
    close(reader);
  }
  void send(std::string_view text) { ASSERT_EQ(write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  // Sends `rest` and closes the writing end in `after`, unless finish() came first.
  void rescueWith(std::string rest, std::chrono::seconds after) {
    rescue_ = std::thread([this, rest, after] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!finished_.wait_for(lock, after, [&] { return writer_ < 0; })) finishLocked(rest);
    });
  }
  void finish(std::string_view rest) {
    std::lock_guard<std::mutex> lock(mutex_);
    finishLocked(rest);
  }

  int reader = -1;

 private:
  void finishLocked(std::string_view rest) {
    if (writer_ < 0) return;
    if (!rest.empty()) send(rest);
    close(writer_);
    writer_ = -1;
    finished_.notify_all();
  }

  int writer_ = -1;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::thread rescue_;
};

TEST(StreamLinesTest, ALineWaitingForItsEndLetsTheLinesBeforeItOutFirst) {
  HeldPipe pipe;
  pipe.send("first\r\nsecond\r\nthi");
  pipe.rescueWith("rd\r\n", 10s);
  testing::NativeOs os;
  LineSource source(os, LineEnds::AsFirstLineEnd, 4096);
  source.attach(pipe.reader, false);
  LineBatch batch = source.makeBatch();

  ASSERT_TRUE(source.fill(batch, kAtStart, kInLine));
  EXPECT_EQ(linesOf(batch), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(source.claimMayWait()) << "nothing more has come";
  // The unfinished line cannot go out yet: an empty batch instead of a wait.
  ASSERT_TRUE(source.fill(batch, kAtStart, kInLine));
  EXPECT_EQ(batch.size(), 0u) << "the batch waited for the line's end";
  EXPECT_TRUE(source.claimMayWait());

  pipe.finish("rd\r\nfourth");
  ASSERT_TRUE(source.fill(batch, kAtStart, kInLine));
  std::vector<std::string> rest = linesOf(batch);
  if (rest.size() == 1) {  // the end came in a read of its own
    ASSERT_TRUE(source.fill(batch, kAtStart, kInLine));
    for (std::string& line : linesOf(batch)) rest.push_back(line);
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"third", "fourth"}));
  EXPECT_FALSE(source.fill(batch, kAtStart, kInLine));
  EXPECT_FALSE(source.claimMayWait()) << "the stream has ended";
}

// Gives at most `most` bytes a read, and fails the read numbered
// `failing` (from 1) with EIO.
class ShortReadsOs final : public testing::ForwardingOs {
 public:
  ShortReadsOs(Os& next, std::size_t most, int failing = 0) : ForwardingOs(next), most_(most), failing_(failing) {}
  std::int64_t read(int fd, void* buffer, std::size_t size) override {
    if (++reads_ == failing_) return -EIO;
    return next_.read(fd, buffer, std::min(size, most_));
  }

 private:
  std::size_t most_;
  int failing_;
  int reads_ = 0;
};

std::string numberedLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(StreamLinesTest, AStreamThatHasMoreAtOnceFillsAWholeBatch) {
  testing::TempDir folder;
  std::string text = numberedLines(2000);
  testing::writeFile(folder.file("log"), text);
  testing::NativeOs real;
  ShortReadsOs os(real, 1000);
  std::int64_t fd = os.open(folder.file("log"), OpenAccess::ReadOnly, false, Links::FollowAny);
  ASSERT_GE(fd, 0);
  LineSource source(os, LineEnds::AsFirstLineEnd, 16 * 1024);
  source.attach(static_cast<int>(fd), false);  // as the standard input is read
  LineBatch batch = source.makeBatch();

  ASSERT_TRUE(source.fill(batch, kAtStart, kInLine));
  EXPECT_GT(batch.size(), 15u * 1024) << "one read's bytes: the stream's ready bytes were left for later";
  std::string read(batch.data(), batch.size());
  while (source.fill(batch, kAtStart, kInLine)) read.append(batch.data(), batch.size());
  EXPECT_EQ(read, text);
  close(static_cast<int>(fd));
}

// A read that fails after the batch's first read: the lines read before it
// go out first, and the failure ends the run at the next batch, in the
// line that was being read.
TEST(StreamLinesTest, AFailureAfterTheFirstReadComesOnceItsLinesAreOut) {
  testing::TempDir folder;
  testing::writeFile(folder.file("log"), "alpha\r\nbeta\r\ngam");
  testing::NativeOs real;
  ShortReadsOs os(real, 7, 2);
  std::int64_t fd = os.open(folder.file("log"), OpenAccess::ReadOnly, false, Links::FollowAny);
  ASSERT_GE(fd, 0);
  LineSource source(os, LineEnds::AsFirstLineEnd, 4096);
  source.attach(static_cast<int>(fd), false);
  LineBatch batch = source.makeBatch();

  ASSERT_TRUE(source.fill(batch, kAtStart, kInLine));
  EXPECT_EQ(linesOf(batch), std::vector<std::string>{"alpha"});
  EXPECT_EQ(testing::fatalErrorOf([&] { source.fill(batch, kAtStart, kInLine); }), error::kMediaError);
  close(static_cast<int>(fd));
}

}  // namespace
}  // namespace qvsum
